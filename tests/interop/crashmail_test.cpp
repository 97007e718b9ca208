// Quillbox on a board whose *.MSG areas a real mail processor keeps: Debian's crashmail
// tosses packets made with crashwrite into the areas, exports the netmail that
// Quillbox forwarded, and renumbers an area with crashmaint; a second crashmail node,
// the forwarding rule's destination, receives what was exported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <tuple>

#include "records/boardrecords.h"
#include "tests/interop/basecheck.h"
#include "tests/interop/packet.h"
#include "tests/support/board.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

// The tool's path, or empty when it is not installed.
std::string onPath(std::string_view tool) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    size_t colon = dirs.find(':');
    fs::path candidate = fs::path(dirs.substr(0, colon)) / tool;
    if (!dirs.substr(0, colon).empty() && fs::exists(candidate))
      return candidate.string();
    dirs = colon == std::string_view::npos ? "" : dirs.substr(colon + 1);
  }
  return {};
}

// The board is 2:250/15 and also takes netmail for 2:250/16, which crashmail tosses into
// area 1, a local area of the board. Area 2 is the netmail area, area 3 an echo area,
// area 4 (local) the tosser's bad mail.
const std::string kCnf = "areas 1,2,3,4\r\n"
                         "users USERS.BBS\r\n"
                         "format 1\r\n"
                         "alert Sysop,Bill Bond\r\n"
                         "netmail Bill Bond,100/7,NOCRASH,MOVE\r\n"
                         "netmail Mary Major,100/7,CRASH,KEEP\r\n";

const ListingRules kRules{{{1, "board/msgs/priv/"},
                           {2, "board/msgs/net/"},
                           {3, "board/msgs/echo/"},
                           {4, "board/msgs/bad/"}},
                          {{"Sysop", "Bill Bond"}},
                          {}};

class Crashmail : public ::testing::Test {
protected:
  ScratchDir dir;
  std::string crashmail = onPath("crashmail");
  std::string crashwrite = onPath("crashwrite");
  std::string crashmaint = onPath("crashmaint");
  int packets = 0;

  void SetUp() override {
    if (crashmail.empty() || crashwrite.empty() || crashmaint.empty())
      GTEST_SKIP() << "crashmail is not installed (tools/install-deps.sh installs it)";
    dir.write("board/QUILLBOX.CNF", kCnf);
    writeAreaDefinition(dir, 1, "msgs\\priv\\");
    writeAreaDefinition(dir, 2, "msgs\\net\\", kAreaMatrix);
    writeAreaDefinition(dir, 3, "msgs\\echo\\", kAreaEcho);
    writeAreaDefinition(dir, 4, "msgs\\bad\\");
    for (int area = 1; area <= 4; ++area)
      fs::rename(dir / areaDefinitionName(area),
                 dir / "board" / areaDefinitionName(area));
    writeMailSys(dir, "msgs\\net\\", 250, 15);
    fs::rename(dir / "MAIL.SYS", dir / "board/MAIL.SYS");
    writeUserFile(dir, "board/USERS.BBS",
                  {"Bill Bond", "Mary Major", "John Smith", "Sysop"});
    for (const char* area : {"priv", "net", "echo", "bad"})
      dir.write(std::string("board/msgs/") + area + "/DIR.BBS",
                std::string("The ") + area + " area\r\n");
    std::string msgs = (dir / "board/msgs/").string();
    writeNode("a", "2:250/15", "2:100/7",
              "NETMAIL \"NETMAIL\" 2:250/15 MSG \"" + msgs + "net\"\n" +
                  "NETMAIL \"PRIVATE\" 2:250/15 MSG \"" + msgs + "priv\"\n" +
                  "IMPORT 2:250/16\n" + "AREA \"BAD\" 2:250/15 MSG \"" + msgs +
                  "bad\"\n" + "AREA \"TEST.ECHO\" 2:250/15 MSG \"" + msgs + "echo\"\n" +
                  "EXPORT 2:100/7\n");
    std::string other = (dir / "b/msgs/").string();
    writeNode("b", "2:100/7", "2:250/15",
              "NETMAIL \"NETMAIL\" 2:100/7 MSG \"" + other + "net\"\n" +
                  "AREA \"BAD\" 2:100/7 MSG \"" + other + "bad\"\n");
  }

  // A crashmail node in dir/<name>: its prefs, inbound, outbound and work directories.
  void writeNode(const std::string& name, const std::string& aka, const std::string& peer,
                 const std::string& areas) {
    std::string base = (dir / name).string();
    for (const char* sub : {"inb", "outb", "tmp", "msgs/net", "msgs/bad"})
      fs::create_directories(dir / name / sub);
    dir.write(name + "/crashmail.prefs",
              "SYSOP \"Sysop\"\n"
              "LOGFILE \"" +
                  base +
                  "/crashmail.log\"\nLOGLEVEL 3\n"
                  "DUPEFILE \"" +
                  base +
                  "/dupes\" 200\nDUPEMODE BAD\nLOOPMODE LOG+BAD\n"
                  "INBOUND \"" +
                  base + "/inb\"\nOUTBOUND \"" + base +
                  "/outb\"\n"
                  "TEMPDIR \"" +
                  base + "/tmp\"\nCREATEPKTDIR \"" + base +
                  "/tmp\"\n"
                  "PACKETDIR \"" +
                  base + "/outb\"\nSTATSFILE \"" + base +
                  "/stats\"\n"
                  "AKA " +
                  aka + "\nNODE " + peer +
                  " \"\" \"\"\n"
                  "ROUTE \"*:*/*.*\" \"*:*/*.*\" " +
                  aka + "\n" + areas);
  }
  RunResult tool(const std::string& program, const std::vector<std::string>& args) {
    RunResult result = runProgram(program, args, dir.path());
    EXPECT_EQ(result.status, 0) << program << "\n" << result.out << result.err;
    return result;
  }
  RunResult crashmailAt(const std::string& node, std::vector<std::string> args) {
    args.insert(args.begin(), {"SETTINGS", (dir / node / "crashmail.prefs").string()});
    return tool(crashmail, args);
  }
  // Writes one message as a packet with crashwrite and tosses it at node a.
  void toss(const std::vector<std::string>& header, std::string_view text) {
    std::string batch = "pkt" + std::to_string(++packets);
    fs::create_directories(dir / batch);
    dir.write(batch + ".txt", text);
    std::vector<std::string> args = {"DIR", (dir / batch).string(), "TEXT",
                                     (dir / (batch + ".txt")).string()};
    args.insert(args.end(), header.begin(), header.end());
    tool(crashwrite, args);
    crashmailAt("a", {"TOSSDIR", (dir / batch).string(), "NOSECURITY"});
  }
  RunResult quillbox(std::string_view command) {
    RunResult result =
        runProgram(QUILLBOX_BIN, {std::string(command)}, dir.path() / "board");
    EXPECT_EQ(result.status, 0) << result.out;
    return result;
  }
  MessageHeader header(std::string_view relative) const {
    return readHeader(dir, relative);
  }
  std::string textOf(std::string_view relative) const {
    return dir.read(relative).substr(MessageHeader::kSize);
  }
  StoredBase base() const { return readStoredBase(dir.read("board/USERBASE.CTL")); }
  // Node a's scan and export: every message of the packets it wrote, which all go
  // from the board to 2:100/7, ordered by subject.
  std::vector<PackedMessage> exported() {
    crashmailAt("a", {"SCAN"});
    std::vector<PackedMessage> sent;
    for (const std::string& name : dir.list("a/outb")) {
      SCOPED_TRACE(name);
      auto packet = readPacket(dir.read("a/outb/" + name));
      EXPECT_TRUE(packet);
      if (!packet)
        continue;
      const PacketHeader& h = packet->header;
      EXPECT_EQ((std::tuple{h.origZone, h.origNet, h.origNode}),
                (std::tuple<uint16_t, int16_t, int16_t>{2, 250, 15}));
      EXPECT_EQ((std::tuple{h.destZone, h.destNet, h.destNode}),
                (std::tuple<uint16_t, int16_t, int16_t>{2, 100, 7}));
      sent.insert(sent.end(), packet->messages.begin(), packet->messages.end());
    }
    std::sort(sent.begin(), sent.end(),
              [](const auto& a, const auto& b) { return a.subject < b.subject; });
    return sent;
  }
  // Hands node a's packets to node b, which tosses them, and scans b: the files of
  // b's netmail area. Nothing lands in b's bad mail, and nothing goes back.
  std::vector<std::string> deliveredToTheRulesNode() {
    int n = 0;
    for (const std::string& name : dir.list("a/outb"))
      fs::copy_file(dir / "a/outb" / name,
                    dir / "b/inb" / ("0000000" + std::to_string(++n) + ".pkt"));
    crashmailAt("b", {"TOSS", "NOSECURITY"});
    EXPECT_EQ(dir.list("b/msgs/bad"), std::vector<std::string>{});
    crashmailAt("b", {"SCAN"});
    EXPECT_EQ(dir.list("b/outb"), std::vector<std::string>{});
    std::vector<std::string> arrived = dir.list("b/msgs/net");
    for (const std::string& name : arrived) {
      SCOPED_TRACE(name);
      MessageHeader h = header("b/msgs/net/" + name);
      EXPECT_EQ((std::tuple{h.origNet, h.origNode, h.destNet, h.destNode}),
                (std::tuple<int16_t, int16_t, int16_t, int16_t>{250, 15, 100, 7}));
    }
    return arrived;
  }
};

TEST_F(Crashmail, ForwardedNetmailLeavesThroughTheTosserAndArrivesAtItsNode) {
  auto mail = [](const std::string& to, const std::string& aka,
                 const std::string& subject) {
    return std::vector<std::string>{"FROMNAME", "Far Away", "FROMADDR", "1:300/9",
                                    "TONAME",   to,         "TOADDR",   aka,
                                    "SUBJECT",  subject};
  };
  toss(mail("Mary Major", "2:250/16", "Your modem"), "Is it still for sale?\n");
  toss(mail("Bill Bond", "2:250/16", "Your node"), "Does mail reach you?\n");
  toss(mail("John Smith", "2:250/15", "Hello"), "Hello John.\n");
  toss({"FROMNAME", "Fred", "FROMADDR", "2:100/7", "TONAME", "Mary Major", "TOADDR",
        "2:250/15", "SUBJECT", "Echo", "AREA", "TEST.ECHO"},
       "In the echo.\n");
  // The tosser keeps 1.msg for itself and starts at 2; the netmail for 2:250/16 is in
  // area 1 with the INTL and MSGID of its way here.
  ASSERT_EQ(dir.list("board/msgs/priv"),
            (std::vector<std::string>{"2.msg", "3.msg", "DIR.BBS"}));
  std::string bills = textOf("board/msgs/priv/3.msg");
  EXPECT_TRUE(bills.starts_with("\x01INTL 2:250/16 1:300/9\r\x01MSGID: 1:300/9"))
      << bills;

  RunResult compile = quillbox("compile");
  EXPECT_NE(compile.out.find("\b\b\b\b0002 Forwarding.. "), std::string::npos);
  // Bill's message moved, Mary's kept and marked; their copies follow John's netmail.
  EXPECT_EQ(dir.list("board/msgs/priv"), (std::vector<std::string>{"2.msg", "DIR.BBS"}));
  EXPECT_EQ(dir.list("board/msgs/net"),
            (std::vector<std::string>{"2.msg", "3.msg", "4.msg", "DIR.BBS"}));
  EXPECT_EQ(header("board/msgs/net/3.msg").attribute, 0x0187);
  EXPECT_EQ(header("board/msgs/net/4.msg").attribute, 0x0181);
  EXPECT_EQ(header("board/msgs/echo/2.msg").toName.text(), "Mary Major");

  // The tosser's next message for Bill takes number 3 in area 1 again.
  toss(mail("Bill Bond", "2:250/16", "Again"), "Second try.\n");
  ASSERT_TRUE(dir.exists("board/msgs/priv/3.msg"));

  // Mary logs on: her notice, then the update after her call.
  dir.write("board/QUILLBOX.DAT", "  Mary Major\tLocal\r\n");
  RunResult note = runProgram(QUILLNOTE_BIN, {}, dir.path() / "board");
  EXPECT_EQ(note.status, 0) << note.out;
  std::string notice = dir.read("board/QUILLBOX.BBS");
  EXPECT_TRUE(notice.starts_with(
      "You have mail waiting : \r\n   Msg Area 1: 2pr \r\n   Msg Area 3: 2\r\n"))
      << notice;
  RunResult update = quillbox("update");
  EXPECT_NE(update.out.find("Updating area  1 :    \b\b\b\b0003 Forwarding.. "),
            std::string::npos)
      << update.out;
  EXPECT_TRUE(dir.exists("board/msgs/net/5.msg"));
  EXPECT_EQ(entriesThatDoNotHold(dir, base(), kRules), std::vector<std::string>{});

  // The tosser exports the three copies, and only them, to 2:100/7.
  std::vector<PackedMessage> sent = exported();
  ASSERT_EQ(sent.size(), 3u);
  const std::pair<const char*, const char*> expected[] = {
      {"Again", "Second try.\r"},
      {"Your modem", "Is it still for sale?\r"},
      {"Your node", "Does mail reach you?\r"},
  };
  std::regex copyText("\x01INTL 2:100/7 2:250/15\r"
                      "\x01MSGID: 2:250/15 [0-9a-f]{8}\r"
                      "([^\x01]*)"
                      "----\r\n \\* Forwarded by Quillbox 2\\.06! on 250/15\r\n"
                      "\r?\x01Via 2:250/15 @[^\r]*\r");
  for (size_t i = 0; i < sent.size(); ++i) {
    const PackedMessage& m = sent[i];
    SCOPED_TRACE(m.subject);
    EXPECT_EQ(m.subject, expected[i].first);
    EXPECT_EQ(m.toName, i == 1 ? "Mary Major" : "Bill Bond");
    EXPECT_EQ(m.fromName, "Far Away");
    EXPECT_EQ((std::tuple{m.origNet, m.origNode, m.destNet, m.destNode}),
              (std::tuple<int16_t, int16_t, int16_t, int16_t>{250, 15, 100, 7}));
    EXPECT_NE(m.attribute & kAttrPrivate, 0);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(m.text, match, copyText)) << m.text;
    EXPECT_EQ(match[1], expected[i].second);
  }

  // At 2:100/7 the copies are netmail for the node itself, and nothing goes back.
  std::vector<std::string> arrived = deliveredToTheRulesNode();
  ASSERT_EQ(arrived.size(), 3u);
  for (const std::string& name : arrived)
    EXPECT_TRUE(textOf("b/msgs/net/" + name).starts_with("\x01INTL 2:100/7 2:250/15\r"))
        << name;

  // John's netmail is read and deleted; a pack closes the gap, so that Mary's copy
  // takes John's old number 2 and every copy moves down by one.
  StoredBase before = base();
  fs::remove(dir / "board/msgs/net/2.msg");
  tool(crashmaint, {"SETTINGS", (dir / "a/crashmail.prefs").string(), "PACK"});
  EXPECT_EQ(dir.list("board/msgs/net"),
            (std::vector<std::string>{"2.msg", "3.msg", "4.msg", "DIR.BBS"}));
  EXPECT_EQ(header("board/msgs/net/2.msg").toName.text(), "Mary Major");
  EXPECT_FALSE(entriesThatDoNotHold(dir, before, kRules).empty());

  update = quillbox("update");
  EXPECT_NE(update.out.find("Recompiling area  2"), std::string::npos) << update.out;
  EXPECT_EQ(base(), (StoredBase{{},
                                {{"Bill Bond", {{2, 3, 1}, {2, 4, 1}}},
                                 {"Mary Major", {{3, 2, 0}}},
                                 {"Sysop", {{2, 3, 1}, {2, 4, 1}}}}}));
  EXPECT_EQ(entriesThatDoNotHold(dir, base(), kRules), std::vector<std::string>{});
}

// The tosser files echomail of an area it does not know as bad mail, with its AREA:
// line first; a copy of it leaves as netmail and arrives as netmail.
TEST_F(Crashmail, ACopyOfBadEchomailLeavesAsNetmail) {
  toss({"FROMNAME", "Fred", "FROMADDR", "2:100/7", "TONAME", "Bill Bond", "TOADDR",
        "2:250/15", "SUBJECT", "Lost echo", "AREA", "NO.SUCH.ECHO"},
       "Where does this go?\n");
  ASSERT_EQ(dir.list("board/msgs/bad"), (std::vector<std::string>{"2.msg", "DIR.BBS"}));
  ASSERT_TRUE(textOf("board/msgs/bad/2.msg").starts_with("AREA:NO.SUCH.ECHO\r"));

  quillbox("compile");
  EXPECT_EQ(dir.list("board/msgs/net"), (std::vector<std::string>{"2.msg", "DIR.BBS"}));
  std::vector<PackedMessage> sent = exported();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].toName, "Bill Bond");
  // Stored echomail's MSGID names its author's zone, which tells nothing of where it
  // arrived: the copy's MSGID names this system without a zone.
  std::regex copyText("PKTORIG:2:100/7\\.0\r[^\x01]*"
                      "\x01MSGID: 250/15 [0-9a-f]{8}\r"
                      "Where does this go\\?\r[^\x01]*"
                      "----\r\n \\* Forwarded by Quillbox 2\\.06! on 250/15\r\n"
                      "\r?\x01Via 2:250/15 @[^\r]*\r");
  EXPECT_TRUE(std::regex_match(sent[0].text, copyText)) << sent[0].text;

  std::vector<std::string> arrived = deliveredToTheRulesNode();
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(header("b/msgs/net/" + arrived[0]).toName.text(), "Bill Bond");
}

} // namespace
} // namespace qb::test
