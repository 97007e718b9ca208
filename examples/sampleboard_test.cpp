// The sample board, end to end: makeboard writes it into a scratch directory, the
// real quillbox and quillnote run on it, and the facts that the board is meant to
// show are checked against the files they leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/controlfile.h"
#include "records/boardrecords.h"
#include "records/names.h"
#include "records/text.h"
#include "records/userbasecodec.h"
#include "tests/support/json.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;
using qb::MailEntry;
using qb::test::JsonValue;
using qb::test::RunResult;
using qb::test::ScratchDir;

struct UserMail {
  std::string name;
  std::vector<MailEntry> entries;
  bool operator==(const UserMail&) const = default;
};

// USERBASE.CTL as the sysop's inspector reads it.
struct UserBase {
  std::vector<MailEntry> general;
  std::vector<UserMail> users;
};

std::vector<MailEntry> entriesOf(const JsonValue& list) {
  std::vector<MailEntry> entries;
  for (const JsonValue& e : list.array)
    entries.push_back(
        {static_cast<int16_t>(e["area"].asInt()),
         static_cast<uint16_t>(e["number"].asInt()),
         static_cast<uint16_t>((e["private"].asBool() ? qb::kEntryPrivate : 0) |
                               (e["received"].asBool() ? qb::kEntryReceived : 0))});
  return entries;
}

const std::string kCaller = "1 John Smith\tother\r\n";

class SampleBoard : public ::testing::Test {
protected:
  void SetUp() override {
    makeBoard(board);
    makeBoard(pristine);
  }

  static void makeBoard(const ScratchDir& dir) {
    RunResult made =
        qb::test::runProgram(MAKEBOARD_BIN, {dir.path().string()}, dir.path());
    ASSERT_EQ(made.status, 0) << made.err;
  }

  RunResult run(const std::string& program, const std::vector<std::string>& args = {}) {
    return qb::test::runProgram(program, args, board.path());
  }

  // A file of the board directory matched without regard to case: the programs
  // create some files in lower case.
  std::string read(const std::string& name) const {
    for (const auto& entry : fs::directory_iterator(board.path()))
      if (qb::foldName(entry.path().filename().string()) == qb::foldName(name))
        return board.read(entry.path().filename().string());
    return {};
  }
  bool exists(const std::string& name) const {
    for (const auto& entry : fs::directory_iterator(board.path()))
      if (qb::foldName(entry.path().filename().string()) == qb::foldName(name))
        return true;
    return false;
  }

  qb::ControlFile control() const {
    return *qb::decodeControlFile(qb::test::asBytes(read("QUILLBOX.CTL")));
  }
  UserBase userBase() const {
    RunResult shown = qb::test::runProgram(QUILLINFO_BIN, {"--json"}, board.path());
    EXPECT_EQ(shown.status, 0) << shown.err;
    JsonValue base = qb::test::parseJson(shown.out)["userBase"];
    UserBase out{entriesOf(base["general"]), {}};
    for (const JsonValue& user : base["users"].array)
      out.users.push_back({user["name"].asString(), entriesOf(user["entries"])});
    return out;
  }

  void compile() { compiled = run(QUILLBOX_BIN, {"compile"}); }

  // The caller's logon: QUILLBOX.DAT, then quillnote.
  void logOn() {
    board.write("QUILLBOX.DAT", kCaller);
    noticeRun = run(QUILLNOTE_BIN);
  }

  std::string areaTitle(int area) const {
    const char* directories[] = {"MSGS/MAIN/DIR.BBS", "MSGS/chat/dir.bbs",
                                 "MSGS/NET/DIR.BBS", "MSGS/ECHO/Dir.Bbs"};
    if (area == 12)
      return pristine.read("dos_c/Sysop/DIR.BBS");
    return pristine.read(directories[area]);
  }

  // Format 2 of the plain notice: the area line, its title with its line end, six
  // blanks, the numbers with their suffixes.
  std::string plainGroups(const std::vector<std::pair<int, std::string>>& groups) const {
    std::string out;
    for (const auto& [area, numbers] : groups)
      out += " \r\n   Msg Area " + std::to_string(area) + ": " + areaTitle(area) +
             "      " + numbers;
    return out;
  }

  ScratchDir board;
  ScratchDir pristine; // the board as makeboard wrote it, for comparisons
  RunResult compiled;
  RunResult noticeRun;
};

#define COMPILE_BOARD()                                                                  \
  do {                                                                                   \
    compile();                                                                           \
    ASSERT_EQ(compiled.status, 0) << compiled.out << compiled.err;                       \
  } while (0)

#define LOG_ON()                                                                         \
  do {                                                                                   \
    logOn();                                                                             \
    ASSERT_EQ(noticeRun.status, 0) << noticeRun.out << noticeRun.err;                    \
  } while (0)

TEST_F(SampleBoard, CompileScansEveryConfiguredAreaWithTheNetmailAreaLast) {
  COMPILE_BOARD();
  for (int area : {0, 1, 12, 3, 2})
    EXPECT_NE(
        compiled.out.find(qb::formatText("\r\x1b[K\rCompiling area %2d :    ", area)),
        std::string::npos)
        << area;
  EXPECT_NE(compiled.out.find("\n\nAreas were accessed in the following order:\n"
                              " 0  1 12  3  2 "),
            std::string::npos);

  qb::ControlFile c = control();
  struct Expected {
    int area;
    const char* msgPath;
    uint16_t areaType;
    uint16_t last;
    const char* lastTo;
  };
  // The netmail area takes MAIL.SYS's spelling of its directory; area 12 lies on
  // drive C, reached through the board's drive_c link.
  const Expected expected[] = {
      {0, "MSGS\\MAIN\\", 0, 9, "Help Desk"},
      {1, "MSGS\\CHAT\\", 0, 8, "Everybody"},
      {12, "C:\\SYSOP\\", 0, 4, "Quentin Parr"},
      {3, "msgs\\echo\\", qb::kAreaEcho, 125, "Linda Moore"},
      {2, "msgs\\net\\", qb::kAreaMatrix, 6, "Bob Wilson"},
  };
  ASSERT_EQ(qb::areaCount(c.header.areaList), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].area);
    EXPECT_EQ(c.header.areaList[i], expected[i].area);
    EXPECT_EQ(c.areas[i].msgPath.text(), expected[i].msgPath);
    EXPECT_EQ(c.areas[i].areaType, expected[i].areaType);
    EXPECT_EQ(c.areas[i].lastMsgNumber, expected[i].last);
    EXPECT_EQ(c.areas[i].lastToName.text(), expected[i].lastTo);
  }

  // Every keyword of QUILLBOX.CNF reached the header or a list.
  const qb::ControlHeader& h = c.header;
  EXPECT_EQ(h.noticeFormat, 2);
  EXPECT_EQ(h.showReceived, 0);
  EXPECT_EQ(h.receivedNoteValue, 0);
  EXPECT_EQ(h.showCopyright, 1);
  EXPECT_EQ(h.coloursConfigured, 1);
  EXPECT_EQ(h.colourPairs[0], (qb::ColourPair{1, 32}));
  EXPECT_EQ(h.colourPairs[6], (qb::ColourPair{1, 37}));
  EXPECT_EQ(h.linkText.text(), "MAINMENU");
  EXPECT_EQ(h.mailText.text(), "MAILHEAD");
  EXPECT_EQ(h.nomailText.text(), "NOMAIL");
  EXPECT_EQ(h.pathText.text(), "C:\\OPUS\\");
  EXPECT_EQ(h.userFilePath.text(), "USER.BBS");
  EXPECT_EQ(c.netmailRules.size(), 2u);
  EXPECT_EQ(c.aliases.size(), 3u);
  EXPECT_EQ(c.alerts.size(), 2u);
  EXPECT_EQ(c.generals.size(), 2u);
  ASSERT_EQ(c.userIndex.names.size(), 11u);
  EXPECT_EQ(c.userIndex.names.front().text(), "Alice Hart");
  EXPECT_EQ(c.userIndex.names.back().text(), "Tom Riley");
}

TEST_F(SampleBoard, ForwardingWritesCopiesIntoTheNetmailArea) {
  COMPILE_BOARD();
  const std::string copied = "----\r\n * Forwarded by Quillbox 2.06! on 250/12\r\n";
  struct Copy {
    const char* file;
    const char* from;
    const char* to;
    uint16_t attribute;
    int16_t destNode;
    std::string text;
  };
  // Mary Jones's rule moves with crash; Bob Wilson's keeps the source.
  const Copy copies[] = {
      {"MSGS/NET/5.msg", "Peter Nash", "Mary Jones", 0x0183, 30,
       "Mary, is your old modem still for sale?\r"},
      {"MSGS/NET/6.msg", "Tom Riley", "Bob Wilson", 0x0185, 44,
       "Bob, does mail reach you at your new node?\r"},
  };
  for (const Copy& copy : copies) {
    SCOPED_TRACE(copy.file);
    ASSERT_TRUE(board.exists(copy.file));
    std::string bytes = board.read(copy.file);
    qb::MessageHeader h = qb::decodeMessageHeader(qb::test::asBytes(bytes));
    EXPECT_EQ(h.fromName.text(), copy.from);
    EXPECT_EQ(h.toName.text(), copy.to);
    EXPECT_EQ(h.attribute, copy.attribute);
    EXPECT_EQ(h.origNet, 250);
    EXPECT_EQ(h.origNode, 12);
    EXPECT_EQ(h.destNet, 250);
    EXPECT_EQ(h.destNode, copy.destNode);
    EXPECT_EQ(bytes.substr(qb::MessageHeader::kSize), copy.text + copied);
  }
  EXPECT_FALSE(board.exists("MSGS/MAIN/7.msg")) << "a moved message stays in its area";

  // The kept source: marked received, its text as it was, the note behind its NUL.
  std::string source = pristine.read("MSGS/chat/5.msg");
  source[186] = static_cast<char>(source[186] | qb::kAttrReceived);
  source += "----\r\n * Has been forwarded to 250/44 by Quillbox 2.06!\r\n";
  EXPECT_EQ(board.read("MSGS/chat/5.msg"), source);

  // Nothing leaves an echo area, nor is the netmail area's own mail forwarded.
  EXPECT_EQ(board.read("MSGS/ECHO/122.MSG"), pristine.read("MSGS/ECHO/122.MSG"));
  EXPECT_EQ(board.read("MSGS/NET/4.msg"), pristine.read("MSGS/NET/4.msg"));
  EXPECT_FALSE(board.exists("MSGS/NET/7.msg"));
}

TEST_F(SampleBoard, AliasSwitchingRewritesTheAddresseeInTheFile) {
  COMPILE_BOARD();
  struct Switched {
    const char* file;
    const char* newName;
  };
  // QP goes through Sysop to Quentin Parr: the pairs chain in their order.
  const Switched switched[] = {
      {"MSGS/chat/2.msg", "John Smith"},
      {"MSGS/MAIN/6.msg", "Quentin Parr"},
      {"dos_c/Sysop/2.msg", "Quentin Parr"},
  };
  for (const Switched& s : switched) {
    SCOPED_TRACE(s.file);
    std::string expected = pristine.read(s.file);
    qb::MessageHeader h = qb::decodeMessageHeader(qb::test::asBytes(expected));
    h.toName.set(s.newName);
    auto header = qb::encodeMessageHeader(h);
    std::copy(header.begin(), header.end(), expected.begin());
    EXPECT_EQ(board.read(s.file), expected);
  }
}

TEST_F(SampleBoard, UserBaseHoldsTheMailOfEveryUser) {
  COMPILE_BOARD();
  UserBase base = userBase();
  // General mail: from the sysop to All, and from Board News to Everybody.
  EXPECT_EQ(base.general,
            (std::vector<MailEntry>{{0, 1, 0}, {0, 2, 0}, {1, 8, 0}, {12, 1, 0}}));
  // In scan order 0, 1, 12, 3, 2. Received messages are left out; John's record also
  // holds the message to Johnny (alias), to john smith (any case), to the Chess Club
  // (alert); Bob's holds the kept source of his forwarded message, marked received;
  // Mary's holds her echo message and, in the netmail area, the moved copy.
  const std::vector<UserMail> expected = {
      {"Bob Wilson", {{1, 5, 5}}},
      {"John Smith",
       {{0, 3, 1}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0}, {1, 7, 1}, {3, 121, 0}, {2, 3, 1}}},
      {"Linda Moore", {{3, 125, 0}}},
      {"Mary Jones", {{3, 122, 0}, {2, 4, 0}, {2, 5, 1}}},
      {"Quentin Parr",
       {{0, 4, 0}, {0, 6, 1}, {0, 9, 0}, {12, 2, 0}, {12, 4, 1}, {2, 2, 1}}},
      {"Tom Riley", {{1, 6, 0}}},
  };
  EXPECT_EQ(base.users, expected);
  EXPECT_EQ(read("USERBASE.CTL").size(), 44u + 4 * 6 + 6 * 42 + 19 * 6);
}

TEST_F(SampleBoard, TheCallersNoticeListsHisMessagesAreaByArea) {
  COMPILE_BOARD();
  LOG_ON();
  EXPECT_NE(noticeRun.out.find("\nSearching for John Smith...Found!\n"),
            std::string::npos);

  // His own messages first, then the general ones, area by area in ascending order.
  std::string plain = read("QUILLBOX.BBS");
  std::string body =
      pristine.read("MAILHEAD.BBS") +
      plainGroups(
          {{0, "3p, 1, 2"}, {1, "2, 3, 4, 7p, 8"}, {2, "3p"}, {3, "121"}, {12, "1"}}) +
      "\r\nNOTE: Received messages not included.....\r\n";
  EXPECT_EQ(plain.substr(0, body.size()), body);
  EXPECT_NE(plain.find("Quillbox 2.06!", body.size()), std::string::npos);
  EXPECT_TRUE(plain.ends_with("\x0fSMAINMENU\r\n"));

  // The colour notice: the sysop's .GBS headline, the pairs of the colors line, an
  // empty line after each title.
  std::string colour = read("QUILLBOX.GBS");
  std::string colourBody =
      pristine.read("MAILHEAD.GBS") +
      " \r\n   \x1b[1;32mMsg Area \x1b[0;36m0: \x1b[0;35m" + areaTitle(0) +
      "\r\n\x1b[1;33m3p\x1b[0;33m, \x1b[1;33m1\x1b[0;33m, \x1b[1;33m2" +
      " \r\n   \x1b[1;32mMsg Area \x1b[0;36m1: \x1b[0;35m" + areaTitle(1) +
      "\r\n\x1b[1;33m2\x1b[0;33m, \x1b[1;33m3\x1b[0;33m, \x1b[1;33m4\x1b[0;33m, "
      "\x1b[1;33m7p\x1b[0;33m, \x1b[1;33m8";
  EXPECT_EQ(colour.substr(0, colourBody.size()), colourBody);
  EXPECT_NE(
      colour.find("\r\n\x1b[1;37mNOTE: \x1b[0;37mReceived messages not included.....\r\n"
                  "\x1b[1;37m"),
      std::string::npos);
  EXPECT_TRUE(colour.ends_with("\x0fSMAINMENU\r\n"));
}

TEST_F(SampleBoard, UpdateAfterTheCallRefreshesTheCallersEntries) {
  COMPILE_BOARD();
  board.write("QUILLBOX.DAT", kCaller);
  RunResult played = qb::test::runProgram(
      MAKEBOARD_BIN, {"--after-call", board.path().string()}, board.path());
  ASSERT_EQ(played.status, 0) << played.err;

  RunResult updated = run(QUILLBOX_BIN, {"update"});
  ASSERT_EQ(updated.status, 0) << updated.out << updated.err;
  EXPECT_FALSE(exists("QUILLBOX.DAT"));
  EXPECT_NE(updated.out.find("\r\x1b[K\rUpdating area  1 :    \b\b\b\b0009"),
            std::string::npos);
  EXPECT_NE(updated.out.find("\r\x1b[K\rUpdating area  3 :    \b\b\b\b0126"),
            std::string::npos);

  // The two messages he read are gone from his list, the one that came for him during
  // the call is added; his message to Alice Hart gives her a record of her own.
  UserBase base = userBase();
  ASSERT_EQ(base.users.size(), 7u);
  EXPECT_EQ(base.users[0], (UserMail{"Alice Hart", {{1, 9, 0}}}));
  EXPECT_EQ(
      base.users[2],
      (UserMail{"John Smith",
                {{1, 2, 0}, {1, 4, 0}, {1, 7, 1}, {3, 121, 0}, {2, 3, 1}, {3, 126, 0}}}));
  qb::ControlFile c = control();
  EXPECT_EQ(c.areas[1].lastMsgNumber, 9);
  EXPECT_EQ(c.areas[3].lastMsgNumber, 126);

  // At his next logon the notice shows the refreshed list.
  LOG_ON();
  std::string body =
      pristine.read("MAILHEAD.BBS") +
      plainGroups(
          {{0, "1, 2"}, {1, "2, 4, 7p, 8"}, {2, "3p"}, {3, "121, 126"}, {12, "1"}}) +
      "\r\n";
  EXPECT_EQ(read("QUILLBOX.BBS").substr(0, body.size()), body);
}

// During the call, before the update: the inspector shows what his next notice would
// list and why the rest of his mail is not in it.
TEST_F(SampleBoard, TheInspectorTellsWhyJohnsMailIsOrIsNotListed) {
  COMPILE_BOARD();
  RunResult played = qb::test::runProgram(
      MAKEBOARD_BIN, {"--after-call", board.path().string()}, board.path());
  ASSERT_EQ(played.status, 0) << played.err;
  RunResult asked = run(QUILLINFO_BIN, {"--json", "user", "John", "Smith"});
  ASSERT_EQ(asked.status, 0) << asked.err;
  JsonValue user = qb::test::parseJson(asked.out)["user"];
  EXPECT_EQ(user["record"].asString(), "John Smith");
  std::vector<std::string> receivedSince;
  for (const JsonValue& e : user["listed"].array)
    if (e["receivedSince"].asBool())
      receivedSince.push_back(std::to_string(e["area"].asInt()) + "/" +
                              std::to_string(e["number"].asInt()));
  EXPECT_EQ(receivedSince, (std::vector<std::string>{"0/3", "1/3"}));
  std::vector<std::string> reasons;
  for (const JsonValue& m : user["notListed"].array)
    reasons.push_back(std::to_string(m["area"].asInt()) + "/" +
                      std::to_string(m["number"].asInt()) + " " + m["reason"].asString());
  EXPECT_EQ(reasons, (std::vector<std::string>{"0/8 received", "3/126 not-yet-scanned"}));
  // His notice is the one quillnote writes, CR LF aside.
  LOG_ON();
  std::string notice = read("QUILLBOX.BBS");
  std::string expected;
  for (char c : user["notice"].asString())
    expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(notice, expected);
}

} // namespace
