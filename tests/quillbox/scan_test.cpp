// The scan, the forwarding and the mail base as the real program runs them: compile
// and update on a board in a scratch directory, compared byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/quillbox/runboard.h"
#include "tests/support/board.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

// Areas 1 to 4 (area 2 the netmail area, area 3 an echo area), listed so that the
// netmail area has to be moved last, and a rule for each kind of forwarding.
const std::string kCnf = "areas 2,1,3,4\r\n"
                         "users USERS.BBS\r\n"
                         "alias Johnny,John Smith\r\n"
                         "alert Sysop,Jane Doe\r\n"
                         "general Sysop,All\r\n"
                         "netmail Mary Major,100/7,CRASH,MOVE\r\n"
                         "netmail Bill Bond,100/8,NOCRASH,KEEP\r\n";

const std::string kText("Hello\r\nthere\r\n\0", 15);

std::string messageBytes(const MessageHeader& header, std::string_view text = kText) {
  auto head = encodeMessageHeader(header);
  return std::string(head.begin(), head.end()) + std::string(text);
}

std::string areaLine(std::string_view kind, int area) {
  return "\r\x1b[K\r" + std::string(kind) + " area " + (area < 10 ? " " : "") +
         std::to_string(area) + " :    ";
}

std::string shown(std::initializer_list<int> numbers) {
  std::string out;
  for (int n : numbers) {
    char text[5];
    std::snprintf(text, sizeof text, "%04d", n);
    out += std::string("\b\b\b\b") + text;
  }
  return out;
}

const std::string kForwardingNote = " Forwarding.. " + std::string(14, '\b') +
                                    std::string(14, ' ') + std::string(14, '\b');
const std::string kSwitchingNote = " Switching names.. " + std::string(19, '\b') +
                                   std::string(19, ' ') + std::string(19, '\b');
const std::string kAreasOrder =
    "\n\nAreas were accessed in the following order:\n 4  1  3  2 ";
const std::string kNoLogon =
    "\nQUILLBOX.DAT does not exist. Not updating user statistics.\n";
const std::string kWriteBase = "\n\nWriting USERBASE.CTL...";
const std::string kWriteControl = "\nWriting QUILLBOX.CTL....  We're all done!\n";

class Board : public ::testing::Test {
protected:
  ScratchDir dir;

  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(dir.path()))
      fs::remove_all(entry.path());
    dir.write("QUILLBOX.CNF", kCnf);
    writeAreaDefinition(dir, 1, "MSGS\\1\\");
    writeAreaDefinition(dir, 2, "MSGS\\NET\\", kAreaMatrix);
    writeAreaDefinition(dir, 3, "MSGS\\3\\", kAreaEcho);
    writeAreaDefinition(dir, 4, "MSGS\\4\\");
    writeMailSys(dir, "msgs\\net\\", 123, 45);
    writeUserFile(dir, "USERS.BBS",
                  {"Sysop", "John Smith", "Jane Doe", "Mary Major", "Bill Bond", "All"});
    put("MSGS/1/1.msg", "Fred", "Johnny");
    put("MSGS/1/2.msg", "Fred", "Jane Doe", kAttrPrivate);
    put("MSGS/1/3.msg", "SYSOP", "all");
    put("MSGS/1/4.msg", "Fred", "Mary Major");
    put("MSGS/1/5.msg", "Fred", "Bill Bond");
    put("MSGS/1/6.MSG", "Fred", "John Smith", kAttrReceived);
    put("MSGS/3/1.msg", "Fred", "Mary Major");
    put("MSGS/4/1.msg", "Fred", "Nobody Here");
    put("MSGS/NET/10.msg", "Far Away", "Sysop", kAttrPrivate);
  }
  void put(std::string_view relative, std::string_view from, std::string_view to,
           uint16_t attribute = 0) {
    dir.write(relative, messageBytes(makeHeader(from, to, attribute)));
  }
  RunResult run(std::string_view command) {
    return runProgram(QUILLBOX_BIN, {std::string(command)}, dir.path());
  }
  RunResult compiled() {
    RunResult result = run("compile");
    EXPECT_EQ(result.status, 0) << result.out;
    return result;
  }
  std::string userBase() const { return dir.read("USERBASE.CTL"); }
  // Puts both files back in time, so that a run that rewrites one shows it.
  void ageControlFiles() {
    auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(dir / "USERBASE.CTL", old);
    fs::last_write_time(dir / "QUILLBOX.CTL", old);
  }
  bool rewritten(std::string_view file) const {
    return fs::last_write_time(dir / file) >
           fs::file_time_type::clock::now() - std::chrono::hours(1);
  }
};

// What the compile of the board above records.
const std::string kCompiledBase =
    baseHeaderBytes(1, 5) + entryBytes(1, 3, 0) + userRecordBytes("Bill Bond", 1) +
    entryBytes(1, 5, 5) + userRecordBytes("Jane Doe", 1) + entryBytes(1, 2, 1) +
    userRecordBytes("John Smith", 1) + entryBytes(1, 1, 0) +
    userRecordBytes("Mary Major", 2) + entryBytes(3, 1, 0) + entryBytes(2, 11, 1) +
    userRecordBytes("Sysop", 2) + entryBytes(1, 2, 1) + entryBytes(2, 10, 1);

TEST_F(Board, CompileScansAppliesEveryRuleAndWritesTheBase) {
  RunResult result = compiled();
  std::string scan = "\n" + areaLine("Compiling", 4) + shown({1}) +
                     areaLine("Compiling", 1) + shown({1}) + kSwitchingNote +
                     shown({2, 3, 4}) + kForwardingNote + shown({5}) + kForwardingNote +
                     shown({6}) + areaLine("Compiling", 3) + shown({1}) +
                     areaLine("Compiling", 2) + shown({10, 11, 12}) + kAreasOrder +
                     kWriteBase + kWriteControl;
  EXPECT_TRUE(result.out.ends_with(scan)) << result.out;
  EXPECT_EQ(userBase(), kCompiledBase);
  EXPECT_EQ(readHeader(dir, "MSGS/1/1.msg").toName.text(), "John Smith");
}

TEST_F(Board, AliasPairsChainInTheirConfiguredOrder) {
  dir.write("QUILLBOX.CNF", "areas 1,4\r\nusers USERS.BBS\r\n"
                            "alias Johnny,Jack\r\nalias jack,John Smith\r\n");
  RunResult result = compiled();
  EXPECT_NE(result.out.find(areaLine("Compiling", 1) + shown({1}) + kSwitchingNote +
                            kSwitchingNote + shown({2})),
            std::string::npos)
      << result.out;
  MessageHeader switched = makeHeader("Fred", "Johnny");
  switched.toName.set("John Smith");
  EXPECT_EQ(dir.read("MSGS/1/1.msg"), messageBytes(switched));
  EXPECT_NE(userBase().find(userRecordBytes("John Smith", 1) + entryBytes(1, 1, 0)),
            std::string::npos);
}

TEST_F(Board, ForwardedCopiesLandInTheNetmailAreaThatIsScannedLast) {
  compiled();
  EXPECT_EQ(dir.list("MSGS/NET"),
            (std::vector<std::string>{"10.msg", "11.msg", "12.msg"}));
  EXPECT_EQ(dir.list("MSGS/1"),
            (std::vector<std::string>{"1.msg", "2.msg", "3.msg", "5.msg", "6.MSG"}));
  // Nothing leaves the echo area, although its message is for a forwarding rule.
  EXPECT_EQ(dir.read("MSGS/3/1.msg"), messageBytes(makeHeader("Fred", "Mary Major")));

  auto copyOf = [](std::string_view to, int16_t net, int16_t node, uint16_t attribute) {
    MessageHeader h = makeHeader("Fred", to, attribute);
    h.origNet = 123;
    h.origNode = 45;
    h.destNet = net;
    h.destNode = node;
    return messageBytes(h, "Hello\r\nthere\r\n----\r\n * Forwarded by Quillbox 2.06! on "
                           "123/45\r\n");
  };
  EXPECT_EQ(dir.read("MSGS/NET/11.msg"), copyOf("Mary Major", 100, 7, 0x0183));
  EXPECT_EQ(dir.read("MSGS/NET/12.msg"), copyOf("Bill Bond", 100, 8, 0x0185));
  EXPECT_EQ(dir.read("MSGS/1/5.msg"),
            messageBytes(
                makeHeader("Fred", "Bill Bond", kAttrReceived),
                kText + "----\r\n * Has been forwarded to 100/8 by Quillbox 2.06!\r\n"));
}

TEST_F(Board, FourOutcomesOfUpdate) {
  struct Case {
    const char* what;
    bool newMessage;
    bool logon;
    bool baseWritten;
    bool controlWritten;
  } cases[] = {
      {"nothing new, nobody logged on", false, false, false, false},
      {"nothing new, a caller", false, true, true, false},
      {"new mail, nobody logged on", true, false, true, true},
      {"new mail, a caller", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    compiled();
    // John Smith reads his message during the call.
    put("MSGS/1/1.msg", "Fred", "John Smith", kAttrReceived);
    if (c.newMessage)
      put("MSGS/4/2.msg", "Fred", "Sysop");
    if (c.logon)
      dir.write("QUILLBOX.DAT", "  JOHN SMITH\tsome more\r\n");
    ageControlFiles();
    RunResult result = run("update");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(rewritten("USERBASE.CTL"), c.baseWritten);
    EXPECT_EQ(rewritten("QUILLBOX.CTL"), c.controlWritten);
    EXPECT_FALSE(dir.exists("QUILLBOX.DAT"));

    // The caller's received message goes, and his record with it; nobody else's
    // entries are looked at.
    std::string john =
        c.logon ? "" : userRecordBytes("John Smith", 1) + entryBytes(1, 1, 0);
    std::string sysop = c.newMessage ? userRecordBytes("Sysop", 3) + entryBytes(1, 2, 1) +
                                           entryBytes(2, 10, 1) + entryBytes(4, 2, 0)
                                     : userRecordBytes("Sysop", 2) + entryBytes(1, 2, 1) +
                                           entryBytes(2, 10, 1);
    EXPECT_EQ(userBase(), baseHeaderBytes(1, c.logon ? 4 : 5) + entryBytes(1, 3, 0) +
                              userRecordBytes("Bill Bond", 1) + entryBytes(1, 5, 5) +
                              userRecordBytes("Jane Doe", 1) + entryBytes(1, 2, 1) +
                              john + userRecordBytes("Mary Major", 2) +
                              entryBytes(3, 1, 0) + entryBytes(2, 11, 1) + sysop);

    std::string scan = "\n" + areaLine("Updating", 4) + (c.newMessage ? shown({2}) : "") +
                       areaLine("Updating", 1) + areaLine("Updating", 3) +
                       areaLine("Updating", 2) + kAreasOrder;
    std::string end = (c.logon ? "" : kNoLogon) + (c.baseWritten ? kWriteBase : "") +
                      (c.controlWritten ? kWriteControl : "");
    EXPECT_EQ(result.out, startOfRun() + scan + end);
  }
}

TEST_F(Board, UpdateContinuesBehindTheStoredProgress) {
  compiled();
  put("MSGS/1/7.msg", "Fred", "Jane Doe");
  put("MSGS/1/9.msg", "Fred", "johnny");
  RunResult first = run("update");
  EXPECT_NE(first.out.find(areaLine("Updating", 1) + shown({7}) + shown({9}) +
                           kSwitchingNote + areaLine("Updating", 3)),
            std::string::npos)
      << first.out;
  RunResult second = run("update");
  EXPECT_NE(second.out.find(areaLine("Updating", 1) + areaLine("Updating", 3)),
            std::string::npos);
  EXPECT_EQ(
      userBase(),
      baseHeaderBytes(1, 5) + entryBytes(1, 3, 0) + userRecordBytes("Bill Bond", 1) +
          entryBytes(1, 5, 5) + userRecordBytes("Jane Doe", 2) + entryBytes(1, 2, 1) +
          entryBytes(1, 7, 0) + userRecordBytes("John Smith", 2) + entryBytes(1, 1, 0) +
          entryBytes(1, 9, 0) + userRecordBytes("Mary Major", 2) + entryBytes(3, 1, 0) +
          entryBytes(2, 11, 1) + userRecordBytes("Sysop", 3) + entryBytes(1, 2, 1) +
          entryBytes(2, 10, 1) + entryBytes(1, 7, 0));
}

TEST_F(Board, ARenumberedAreaIsRecompiledFromItsMessagesAlone) {
  compiled();
  // The board purges the last message of area 1 and makes message 2 public.
  fs::remove(dir / "MSGS/1/6.MSG");
  put("MSGS/1/2.msg", "Fred", "Jane Doe");
  RunResult result = run("update");
  // 4 was moved away and 5 is marked received: neither is forwarded again.
  EXPECT_NE(result.out.find(areaLine("Recompiling", 1) + shown({1, 2, 3, 5}) +
                            areaLine("Updating", 3)),
            std::string::npos)
      << result.out;
  EXPECT_EQ(dir.list("MSGS/NET"),
            (std::vector<std::string>{"10.msg", "11.msg", "12.msg"}));
  // Area 1's entries are those of its rescan alone: Jane's message is public now, and
  // Bill's kept source, marked received, is passed over.
  EXPECT_EQ(userBase(), baseHeaderBytes(1, 4) + entryBytes(1, 3, 0) +
                            userRecordBytes("Jane Doe", 1) + entryBytes(1, 2, 0) +
                            userRecordBytes("John Smith", 1) + entryBytes(1, 1, 0) +
                            userRecordBytes("Mary Major", 2) + entryBytes(3, 1, 0) +
                            entryBytes(2, 11, 1) + userRecordBytes("Sysop", 2) +
                            entryBytes(2, 10, 1) + entryBytes(1, 2, 0));
}

TEST_F(Board, AUserBaseThatCannotBeWrittenEndsTheRunAndKeepsTheOldFiles) {
  fs::create_directory(dir / "USERBASE.CTL");
  dir.write("QUILLBOX.CTL", "old control file");
  dir.write("QUILLBOX.DAT", "  Sysop\r\n");
  RunResult result = run("compile");
  EXPECT_EQ(result.status, 3);
  // The two files are put in place together, once both are written: the rename
  // that fails comes after QUILLBOX.CTL was written beside its old file.
  EXPECT_TRUE(result.out.ends_with(kWriteBase + "\nWriting QUILLBOX.CTL....  " +
                                   "\nCould not write USERBASE.CTL.  Abort!\n\n"))
      << result.out;
  EXPECT_EQ(result.err, fileErrorLine("quillbox", dir, "USERBASE.CTL", "USERBASE.CTL",
                                      "Is a directory") +
                            "\nAbnormal program termination\n");
  EXPECT_EQ(dir.read("QUILLBOX.CTL"), "old control file");
  EXPECT_TRUE(dir.exists("QUILLBOX.DAT"));
  for (const std::string& name : dir.list())
    EXPECT_FALSE(name.starts_with(".")) << name << " left behind";
}

} // namespace
} // namespace qb::test
