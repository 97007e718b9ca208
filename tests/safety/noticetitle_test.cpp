// The area titles of the notice on a live board: a DIR.BBS that the board gets after
// the last compile is found at the next logon, and the notice never costs a read of a
// message directory, however large the board.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/quillbox/runboard.h"
#include "tests/safety/safetyboard.h"
#include "tests/safety/tracedrun.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

// Areas 1 to 4 with a message for John Smith in areas 1 and 4, compiled while area 4
// had no DIR.BBS; the caller logs on.
void compileWithoutTitleOfArea4(const ScratchDir& dir) {
  writeSmallBoard(dir, "areas 1,2,3,4\r\nusers USERS.BBS\r\nformat 2\r\n");
  fs::remove(dir / "MSGS/4/DIR.BBS");
  writeMessage(dir, "MSGS/1/1.msg", makeHeader("Fred", "John Smith"));
  writeMessage(dir, "MSGS/4/7.msg", makeHeader("Fred", "John Smith"));
  ASSERT_EQ(runQuillbox(dir, {"compile"}).status, 0);
  dir.write("QUILLBOX.DAT", "1 John Smith\tcalled\r\n");
}

std::string noticeWithTitleOfArea4(std::string_view title) {
  return "You have mail waiting : \r\n   Msg Area 1: Area 1\r\n      1 \r\n   Msg Area "
         "4: " +
         std::string(title) + "      7\r\n" +
         "NOTE: Received messages not included.....\r\n";
}

TEST(NoticeTitles, ADirBbsAddedAfterTheCompileShowsAtTheNextLogon) {
  struct Case {
    const char* what;
    const char* added; // the spelling of area 4's new title file; none when empty
    bool withoutAreaScan;
    const char* title;
  } cases[] = {
      {"upper case", "DIR.BBS", false, "Late Title\r\n"},
      {"lower case", "dir.bbs", false, "Late Title\r\n"},
      {"capitalised", "Dir.bbs", false, "Late Title\r\n"},
      {"without AREASCAN.CTL", "dir.bbs", true, "Late Title\r\n"},
      {"still none: the directory stands for it", "", false, "MSGS\\4\\\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    compileWithoutTitleOfArea4(dir);
    if (*c.added)
      dir.write(std::string("MSGS/4/") + c.added, "Late Title\r\nmore\r\n");
    if (c.withoutAreaScan)
      fs::remove(dir / "AREASCAN.CTL");
    RunResult run = runProgram(QUILLNOTE_BIN, {}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readAnyCase(dir, "QUILLBOX.BBS"), noticeWithTitleOfArea4(c.title));
  }
}

TEST(NoticeTitles, NoMessageDirectoryIsRead) {
  if (installedStrace().empty())
    GTEST_SKIP() << "strace is not installed";
  ASSERT_EQ(straceProblem(), "");
  for (bool withoutAreaScan : {false, true}) {
    SCOPED_TRACE(withoutAreaScan ? "without AREASCAN.CTL" : "with AREASCAN.CTL");
    ScratchDir dir;
    compileWithoutTitleOfArea4(dir);
    // Spellings that only a read of the directory would match.
    dir.write("MSGS/4/DiR.bBs", "Mixed\r\n");
    fs::rename(dir / "MSGS/1/DIR.BBS", dir / "MSGS/1/dIR.bbS");
    if (withoutAreaScan)
      fs::remove(dir / "AREASCAN.CTL");
    std::string messages = realPath(dir, "MSGS");
    auto calls = callsWithPaths("getdents,getdents64", QUILLNOTE_BIN, {}, dir.path());
    for (const TracedCall& call : calls)
      EXPECT_EQ(call.arguments.find(messages), std::string::npos)
          << call.name << "(" << call.arguments << ")";
    EXPECT_TRUE(readAnyCase(dir, "QUILLBOX.BBS"));
  }
}

} // namespace
} // namespace qb::test
