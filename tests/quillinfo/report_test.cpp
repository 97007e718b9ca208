// quillinfo on boards that the real quillbox has compiled: what it tells of the mail
// base, of one caller and of every message addressed to him that his notice leaves
// out; as text and as JSON (parsed); and that it changes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/quillbox/runboard.h"
#include "tests/support/json.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

RunResult quillinfo(const ScratchDir& dir, const std::vector<std::string>& args) {
  return runProgram(QUILLINFO_BIN, args, dir.path());
}

JsonValue jsonOf(const ScratchDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "--json");
  RunResult run = quillinfo(dir, args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  return parseJson(run.out);
}

void put(const ScratchDir& dir, std::string_view file, std::string_view from,
         std::string_view to, std::string_view subject, uint16_t attribute = 0) {
  writeMessage(dir, file, makeHeader(from, to, attribute, subject));
}

// A board with a message for each reason a message can miss John Smith's notice, and
// for each reason the messages of Sysop, Jane Doe and Nobody Here miss theirs.
// Compiled, then the sysop's call refreshed his entries; then the board went on:
//   1/1 his, listed          1/2 received           1/3 general (Sysop to All)
//   1/4 Sysop's, forwarded   1/5 to Nobody Here     4/2 general (Sysop to Jane Doe)
//   120/1 his, area 120      5/1 his, area 5 is not configured
//   2/2 the kept copy of 1/4 in the netmail area, received
// and after the scan: 1/6 to him and 1/7 to Johnny arrived, 4/1 was re-addressed to
// him, and area 3's last message 3/1 too, so that area is to be scanned again.
void writeReasonsBoard(const ScratchDir& dir) {
  writeSmallBoard(dir, "areas 1,2,3,4,120\r\nusers USERS.BBS\r\nformat 1\r\n"
                       "alias Johnny,John Smith\r\n"
                       "general Sysop,All\r\ngeneral Sysop,Jane Doe\r\n"
                       "netmail Sysop,9/9,NORMAL,KEEP\r\n");
  writeUserFile(dir, "USERS.BBS", {"Sysop", "John Smith", "Jane Doe"});
  writeAreaDefinition(dir, 120, "MSGS\\120\\");
  writeAreaDefinition(dir, 5, "MSGS\\5\\");
  put(dir, "MSGS/1/1.msg", "Fred", "John Smith", "Yours");
  put(dir, "MSGS/1/2.msg", "Fred", "John Smith", "Read already", kAttrReceived);
  put(dir, "MSGS/1/3.msg", "Sysop", "All", "For everybody");
  put(dir, "MSGS/1/4.msg", "Fred", "Sysop", "Far away");
  put(dir, "MSGS/1/5.msg", "Fred", "Nobody Here", "Lost");
  put(dir, "MSGS/3/1.msg", "Fred", "Mary Major", "Echo");
  put(dir, "MSGS/4/1.msg", "Fred", "Somebody", "Soon yours");
  put(dir, "MSGS/4/2.msg", "Sysop", "Jane Doe", "Jane's news");
  put(dir, "MSGS/120/1.msg", "Fred", "John Smith", "High area");
  put(dir, "MSGS/5/1.msg", "Fred", "John Smith", "Elsewhere");
  ASSERT_EQ(runQuillbox(dir, {"compile"}).status, 0);
  dir.write("QUILLBOX.DAT", "1 Sysop\tcalled\r\n");
  ASSERT_EQ(runQuillbox(dir, {"update"}).status, 0);
  put(dir, "MSGS/1/6.msg", "Fred", "John Smith", "New");
  put(dir, "MSGS/1/7.msg", "Fred", "Johnny", "New, to his alias");
  put(dir, "MSGS/4/1.msg", "Fred", "John Smith", "Soon yours");
  put(dir, "MSGS/3/1.msg", "Fred", "John Smith", "Echo");
}

struct Unlisted {
  int area;
  int number;
  std::string reason;
  std::string detail;
};

std::vector<Unlisted> unlistedOf(const JsonValue& user) {
  std::vector<Unlisted> out;
  for (const JsonValue& m : user["notListed"].array)
    out.push_back({static_cast<int>(m["area"].asInt()),
                   static_cast<int>(m["number"].asInt()), m["reason"].asString(),
                   m["detail"].asString()});
  return out;
}

class Reasons : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    board = new ScratchDir;
    writeReasonsBoard(*board);
  }
  static void TearDownTestSuite() { delete board; }
  static ScratchDir* board;
};
ScratchDir* Reasons::board = nullptr;

TEST_F(Reasons, JohnSmithsNoticeAndEveryMessageItLeavesOut) {
  JsonValue user = jsonOf(*board, {"user", "john", "smith"})["user"];
  EXPECT_EQ(user["name"].asString(), "john smith");
  EXPECT_TRUE(user["boardUser"].asBool());
  EXPECT_EQ(user["record"].asString(), "John Smith");
  // quillnote's notice for him: his message, then the general ones, area by area; the
  // entry of area 120 is not shown.
  EXPECT_EQ(user["notice"].asString(), "You have mail waiting : \n   Msg Area 1: 1, 3 \n"
                                       "   Msg Area 4: 2\n"
                                       "NOTE: Received messages not included.....\n");
  std::vector<std::tuple<int64_t, int64_t, bool>> listed;
  for (const JsonValue& e : user["listed"].array)
    listed.emplace_back(e["area"].asInt(), e["number"].asInt(), e["general"].asBool());
  EXPECT_EQ(listed, (std::vector<std::tuple<int64_t, int64_t, bool>>{
                        {1, 1, false}, {1, 3, true}, {4, 2, true}}));
  EXPECT_EQ(user["listed"][0]["subject"].asString(), "Yours");
  EXPECT_EQ(user["listed"][0]["areaTitle"].asString(), "Area 1");

  std::vector<Unlisted> unlisted = unlistedOf(user);
  ASSERT_EQ(unlisted.size(), 7u);
  // Area by area in scan order (1, 120, 3, 4, 2), then the board's other areas.
  const std::pair<std::string, std::string> expected[] = {
      {"1/2", "received"},
      {"1/6", "not-yet-scanned"},
      {"1/7", "not-yet-scanned"},
      {"120/1", "area-not-shown"},
      {"3/1", "not-yet-scanned"},
      {"4/1", "not-recorded"},
      {"5/1", "area-not-configured"},
  };
  for (size_t i = 0; i < unlisted.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::to_string(unlisted[i].area) + "/" + std::to_string(unlisted[i].number),
              expected[i].first);
    EXPECT_EQ(unlisted[i].reason, expected[i].second);
  }
  EXPECT_NE(unlisted[2].detail.find("addressed to \"Johnny\", his alias"),
            std::string::npos);
  EXPECT_NE(unlisted[4].detail.find("scans the area again"), std::string::npos);
  EXPECT_EQ(user["notListed"][0]["subject"].asString(), "Read already");
  EXPECT_TRUE(user["notListed"][0]["received"].asBool());
}

TEST_F(Reasons, UsersWithoutARecordAndANameThatIsNoUser) {
  JsonValue jane = jsonOf(*board, {"user", "Jane Doe"})["user"];
  EXPECT_TRUE(jane["boardUser"].asBool());
  EXPECT_TRUE(jane["record"].isNull());
  // Without a record of her own she gets no list, and while general mail exists no
  // no-mail text either: the notice is its trailer.
  EXPECT_EQ(jane["notice"].asString(), "NOTE: Received messages not included.....\n");
  EXPECT_EQ(jane["listed"].size(), 0u);
  std::vector<Unlisted> general = unlistedOf(jane);
  ASSERT_EQ(general.size(), 1u);
  EXPECT_EQ(general[0].reason, "general-mail");
  EXPECT_EQ(general[0].number, 2);

  // The sysop's refresh dropped the source that forwarding marked received; its copy
  // in the netmail area was received from the start.
  std::vector<Unlisted> sysop = unlistedOf(jsonOf(*board, {"user", "SYSOP"})["user"]);
  ASSERT_EQ(sysop.size(), 2u);
  EXPECT_EQ(sysop[0].reason, "forwarded");
  EXPECT_EQ(sysop[0].detail, "forwarded to 9/9: the message stays here, marked received");
  EXPECT_EQ(sysop[1].area, 2);
  EXPECT_EQ(sysop[1].reason, "received");

  JsonValue nobody = jsonOf(*board, {"user", "Nobody Here"})["user"];
  EXPECT_FALSE(nobody["boardUser"].asBool());
  std::vector<Unlisted> dropped = unlistedOf(nobody);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].reason, "not-a-user");
}

// The text form says the same in words; it is laid out for a terminal of 80 columns.
TEST_F(Reasons, TheTextFormOfTheSysop) {
  RunResult run = quillinfo(*board, {"user", "Sysop"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "Sysop: a user of the board; no record in USERBASE.CTL\n"
            "\n"
            "His next notice, QUILLBOX.BBS:\n"
            "    NOTE: Received messages not included.....\n"
            "\n"
            "Listed: 0 messages\n"
            "\n"
            "Not listed: 2 messages\n"
            "    1/4r      from Fred: \"Far away\"\n"
            "              forwarded to 9/9: the message stays here, marked received\n"
            "    2/2pr     from Fred: \"Far away\"\n"
            "              received: received messages are left out\n");
}

TEST_F(Reasons, TheWholeBaseAsJson) {
  JsonValue doc = jsonOf(*board, {});
  EXPECT_EQ(doc.keys(),
            (std::vector<std::string>{"quillinfo", "configuration", "mailSys", "areas",
                                      "otherAreas", "rules", "userIndex", "userBase"}));
  EXPECT_EQ(doc["quillinfo"].asString(), "2.06");
  const JsonValue& configuration = doc["configuration"];
  EXPECT_EQ(configuration["format"].asInt(), 1);
  EXPECT_TRUE(configuration["colours"].isNull());
  EXPECT_TRUE(configuration["receivedNote"].asBool());
  EXPECT_EQ(configuration["users"].asString(), "USERS.BBS");
  EXPECT_EQ(doc["mailSys"]["netmailDirectory"].asString(), "msgs\\net\\");

  // In scan order, the netmail area last, with MAIL.SYS's spelling of its directory.
  const JsonValue& areas = doc["areas"];
  ASSERT_EQ(areas.size(), 5u);
  std::vector<int64_t> order;
  for (const JsonValue& area : areas.array)
    order.push_back(area["area"].asInt());
  EXPECT_EQ(order, (std::vector<int64_t>{1, 120, 3, 4, 2}));
  EXPECT_EQ(areas[0]["title"].asString(), "Area 1");
  EXPECT_EQ(areas[0]["highest"].asInt(), 7);
  EXPECT_EQ(areas[0]["lastExamined"].asInt(), 5);
  EXPECT_FALSE(areas[0]["rescanPending"].asBool());
  EXPECT_TRUE(areas[1]["title"].isNull()); // no DIR.BBS
  EXPECT_EQ(areas[2]["kind"].asString(), "echo");
  EXPECT_TRUE(areas[2]["rescanPending"].asBool());
  EXPECT_EQ(areas[4]["kind"].asString(), "matrix");
  EXPECT_TRUE(areas[4]["netmail"].asBool());
  EXPECT_EQ(areas[4]["directory"].asString(), "msgs\\net\\");
  ASSERT_EQ(doc["otherAreas"].size(), 1u);
  EXPECT_EQ(doc["otherAreas"][0]["area"].asInt(), 5);
  EXPECT_FALSE(doc["otherAreas"][0].has("lastExamined"));

  const JsonValue& rules = doc["rules"];
  EXPECT_EQ(rules["netmail"][0]["name"].asString(), "Sysop");
  EXPECT_FALSE(rules["netmail"][0]["move"].asBool());
  EXPECT_EQ(rules["alias"][0]["to"].asString(), "John Smith");
  EXPECT_EQ(rules["general"][1]["to"].asString(), "Jane Doe");
  EXPECT_EQ(rules["alert"].size(), 0u);
  EXPECT_EQ(doc["userIndex"]["names"].size(), 3u);

  const JsonValue& base = doc["userBase"];
  ASSERT_EQ(base["general"].size(), 2u);
  EXPECT_EQ(base["general"][1]["subject"].asString(), "Jane's news");
  EXPECT_TRUE(base["general"][1]["general"].asBool());
  ASSERT_EQ(base["users"].size(), 1u); // the sysop's refresh left him without a record
  const JsonValue& john = base["users"][0];
  EXPECT_EQ(john["name"].asString(), "John Smith");
  ASSERT_EQ(john["entries"].size(), 2u);
  EXPECT_EQ(john["entries"][1]["area"].asInt(), 120);
  EXPECT_FALSE(john["entries"][1]["shown"].asBool());
  EXPECT_TRUE(john["entries"][1]["areaTitle"].isNull());
  EXPECT_EQ(john["entries"][1]["subject"].asString(), "High area");
}

TEST_F(Reasons, TheWholeBaseAsText) {
  RunResult run = quillinfo(*board, {});
  EXPECT_EQ(run.status, 0);
  for (const char* line : {
           "     1  local   MSGS\\1\\          1-7 (7)            5 \"Nobody Here\"\n"
           "        Area 1\n",
           "   120  local   MSGS\\120\\        1-1 (1)            1 \"John Smith\"\n"
           "        (no title)\n",
           "        Area 3; the next update scans it again from its lowest message\n",
           "     2  matrix  msgs\\net\\        2-2 (1)            2 \"Sysop\"\n"
           "        Area NET; the netmail area\n",
           "Areas of the board that QUILLBOX.CNF does not configure\n"
           "     5  local   MSGS\\5\\          1-1 (1)\n",
           "  netmail \"Sysop\" to 9/9, kept\n",
           "  John Smith: 2 messages\n"
           "    area 1, Area 1\n"
           "      1      from Fred: \"Yours\"\n"
           "    area 120 (a notice lists areas 0 to 99 only)\n"
           "      1      from Fred: \"High area\"\n",
       })
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n---\n" << run.out;
}

// However it is asked, it changes nothing: not a byte, not a name, no new file.
TEST_F(Reasons, ReadsOnly) {
  auto before = snapshot(*board);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"--json"}, {"user", "John Smith"}, {"--json", "user", "Jane Doe"}})
    EXPECT_EQ(quillinfo(*board, args).status, 0);
  EXPECT_EQ(snapshot(*board), before);
}

// The board's texts are code page 437: UTF-8 in both forms over a pipe, their control
// bytes spelt out in the text and escaped in the JSON.
TEST(Quillinfo, TextsOfTheBoardComeOutAsUtf8) {
  ScratchDir dir;
  writeSmallBoard(dir, "areas 1,4\r\nusers USERS.BBS\r\nformat 1\r\n");
  writeUserFile(dir, "USERS.BBS", {"John Smith", "J\x94rg Berg"});
  put(dir, "MSGS/1/1.msg", "J\x94rg", "john smith", "Gr\x81\xe1 \x1b[2J");
  put(dir, "MSGS/1/2.msg", "Sysop", "J\x94rg Berg", "Hello");
  ASSERT_EQ(runQuillbox(dir, {"compile"}).status, 0);
  RunResult text = quillinfo(dir, {"user", "John Smith"});
  EXPECT_NE(
      text.out.find("      1      from J\xc3\xb6rg: \"Gr\xc3\xbc\xc3\x9f ^[[2J\"\n"),
      std::string::npos)
      << text.out;
  JsonValue user = jsonOf(dir, {"user", "John Smith"})["user"];
  EXPECT_EQ(user["listed"][0]["from"].asString(), "J\xc3\xb6rg");
  // A name typed in UTF-8 is the board's name in code page 437.
  JsonValue jorg = jsonOf(dir, {"user", "J\xc3\xb6rg", "Berg"})["user"];
  EXPECT_TRUE(jorg["boardUser"].asBool());
  EXPECT_EQ(jorg["record"].asString(), "J\xc3\xb6rg Berg");
  EXPECT_EQ(user["listed"][0]["subject"].asString(), "Gr\xc3\xbc\xc3\x9f \x1b[2J");
  RunResult json = quillinfo(dir, {"--json", "user", "John Smith"});
  EXPECT_NE(json.out.find("\"Gr\xc3\xbc\xc3\x9f \\u001b[2J\""), std::string::npos);
}

// Only QUILLBOX.CTL is needed: without USERBASE.CTL and MAIL.SYS the rest is shown.
TEST(Quillinfo, WithoutTheMailBase) {
  ScratchDir dir;
  writeSmallBoard(dir, "areas 1,4\r\nusers USERS.BBS\r\nformat 1\r\n");
  ASSERT_EQ(runQuillbox(dir, {"compile"}).status, 0);
  fs::remove(dir / "USERBASE.CTL");
  fs::remove(dir / "MAIL.SYS");
  JsonValue doc = jsonOf(dir, {});
  EXPECT_TRUE(doc["userBase"].isNull());
  EXPECT_TRUE(doc["mailSys"].isNull());
  EXPECT_EQ(doc["areas"].size(), 2u);
  JsonValue user = jsonOf(dir, {"user", "John Smith"})["user"];
  EXPECT_TRUE(user["record"].isNull());
  EXPECT_EQ(user["notice"].asString(),
            "I'm sorry but you currently have no mail waiting\n"
            "NOTE: Received messages not included.....\n");
  RunResult text = quillinfo(dir, {});
  EXPECT_TRUE(text.out.ends_with("\nUSERBASE.CTL: none\n")) << text.out;
  EXPECT_NE(text.out.find("  MAIL.SYS: none\n"), std::string::npos);
}

TEST(Quillinfo, FailuresAndRefusalsGoToTheErrorStream) {
  ScratchDir dir;
  // What failed and why, then the message and the closing line of an abnormal end.
  const std::string missing = fileErrorLine("quillinfo", dir, "QUILLBOX.CTL",
                                            "QUILLBOX.CTL", "No such file or directory") +
                              "quillinfo: Could not find QUILLBOX.CTL.  Abort!\n"
                              "\nAbnormal program termination\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{}, 3, missing},
      {{"--json", "user", "Jane"}, 3, missing},
      {{"-x"},
       2,
       "quillinfo: unknown argument \"-x\"\nquillinfo: usage: quillinfo [--json] [user "
       "NAME]\n"},
      {{"areas"},
       2,
       "quillinfo: unknown command \"areas\"\nquillinfo: usage: quillinfo [--json] [user "
       "NAME]\n"},
      {{"USER"},
       2,
       "quillinfo: user needs the caller's name\nquillinfo: usage: quillinfo [--json] "
       "[user NAME]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    RunResult run = quillinfo(dir, c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(dir.list(), std::vector<std::string>{});
}

} // namespace
} // namespace qb::test
