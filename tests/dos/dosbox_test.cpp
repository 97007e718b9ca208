// The board's side as it runs in Debian's DOSBox, headless: the board's directory
// mounted as C:, the batch lines of examples/dos/ and QBREQ.COM on it, the watcher of
// the set-up guide on the Linux side. What DOS reads is captured by DOS itself (`type`
// into a file) and compared byte for byte with notices written out here.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "records/names.h"
#include "tests/install/installboard.h"
#include "tests/quillbox/runboard.h"

namespace qb::test {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lines of a batch file as DOS reads them.
std::string dosLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines)
    text += std::string(line) + "\r\n";
  return text;
}

// Lines that write the errorlevel of the command before them into TAG.LVL. DOSBox
// makes the file of a redirection even when the IF is false, so one line only names
// it, reached by GOTO.
std::string levelInto(const std::string& tag) {
  std::string lines;
  for (int level = 4; level >= 1; --level)
    lines += "if errorlevel " + std::to_string(level) + " goto " + tag + "_" +
             std::to_string(level) + "\r\n";
  lines += "echo 0>" + tag + ".LVL\r\ngoto " + tag + "_E\r\n";
  for (int level = 4; level >= 1; --level)
    lines += ":" + tag + "_" + std::to_string(level) + "\r\necho " +
             std::to_string(level) + ">" + tag + ".LVL\r\ngoto " + tag + "_E\r\n";
  return lines + ":" + tag + "_E\r\n";
}

class DosBoard : public ::testing::Test {
protected:
  ScratchDir board;
  ScratchDir emulator; // DOSBox's configuration and its home
  std::string dosbox = findOnPath("dosbox");

  void SetUp() override {
    if (dosbox.empty())
      GTEST_SKIP() << "DOSBox is not installed (tools/install-deps.sh installs Debian's "
                      "dosbox when it runs as root), so the board's side is not tried";
    if (std::string_view(QBREQ_COM).empty())
      GTEST_SKIP() << "nasm was not there: QBREQ.COM was left out of the build";
    if (findOnPath("inotifywait").empty())
      GTEST_SKIP() << "no inotifywait";
    writeSmallBoard(board, "areas 1,2,3,4\r\nusers USERS.BBS\r\nformat 1\r\n");
    writeMessage(board, "MSGS/1/1.MSG", makeHeader("Sysop", "John Smith"));
    writeMessage(board, "MSGS/3/1.MSG", makeHeader("Sysop", "Jane Doe"));
    writeMessage(board, "MSGS/3/2.MSG", makeHeader("Sysop", "Jane Doe"));
    writeMessage(board, "MSGS/4/1.MSG", makeHeader("John Smith", "Sysop"));
    ASSERT_EQ(runProgram(QUILLBOX_BIN, {"compile"}, board.path()).status, 0);
    // The one step of the set-up guide: QBREQ.COM and the batch lines on the board's
    // drive.
    board.write("QBREQ.COM", fileBytes(QBREQ_COM));
    for (const char* file : {"LOGON.BAT", "AFTERCAL.BAT"})
      board.write(file, fileBytes(fs::path(SOURCE_DIR) / "examples/dos" / file));
  }

  // Runs CALLS.BAT, made of `lines`, in DOSBox with the board's directory as C:, and
  // DOSBox's `exit` after it. Headless: no display, no sound, as on a build machine.
  RunResult runCalls(const std::string& lines,
                     const std::vector<std::string>& moreMounts = {}) {
    board.write("CALLS.BAT", "@echo off\r\n" + lines);
    std::string conf = "[sdl]\noutput=surface\n[dosbox]\nmemsize=4\n"
                       "[cpu]\ncore=normal\ncycles=fixed 10000\n"
                       "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
                       "[autoexec]\nmount c \"" +
                       board.path().string() + "\"\n";
    for (const std::string& mount : moreMounts)
      conf += mount + "\n";
    conf += "c:\ncall CALLS.BAT\nexit\n";
    emulator.write("dosbox.conf", conf);
    return runProgram("/usr/bin/env",
                      {"HOME=" + emulator.path().string(), "SDL_VIDEODRIVER=dummy",
                       "SDL_AUDIODRIVER=dummy", "timeout", "120", dosbox, "-conf",
                       (emulator / "dosbox.conf").string()},
                      emulator.path());
  }

  std::string dosFile(std::string_view name) const {
    return readAnyCase(board, name).value_or("<none>");
  }
};

std::string noticeOf(std::string_view area, std::string_view numbers) {
  return "You have mail waiting : \r\n   Msg Area " + std::string(area) + ": " +
         std::string(numbers) + "\r\nNOTE: Received messages not included.....\r\n";
}

// Three calls in a row, each as the board makes it: QUILLBOX.DAT written by DOS (TAB,
// CR LF), LOGON.BAT, the notice shown, the call, AFTERCAL.BAT. A notice of an earlier
// caller, written by Linux in lower case while no DOS program knew of it, is there to
// start with.
TEST_F(DosBoard, EachCallerSeesHisOwnNoticeAndTheUpdateIsDoneBeforeTheNextLogon) {
  board.write("quillbox.bbs", noticeOf("4", "9"));
  Watcher watcher(board.path());
  const char* callers[] = {"John Smith", "Jane Doe", "Sysop"};
  std::string lines = "set QBWAIT=30\r\n";
  for (int call = 1; call <= 3; ++call) {
    std::string n = std::to_string(call);
    lines += dosLines({"echo 1 " + std::string(callers[call - 1]) + "\tcalled at 20:1" +
                           n + ">QUILLBOX.DAT",
                       "call LOGON.BAT"}) +
             levelInto("LOGON" + n) +
             dosLines({"type QUILLBOX.BBS>SEEN" + n + ".TXT", "call AFTERCAL.BAT"}) +
             levelInto("AFTER" + n) +
             dosLines({"if exist QUILLBOX.DAT echo still there>DAT" + n + ".TXT"});
  }
  RunResult run = runCalls(lines);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(dosFile("SEEN1.TXT"), noticeOf("1", "1"));
  EXPECT_EQ(dosFile("SEEN2.TXT"), noticeOf("3", "1, 2"));
  EXPECT_EQ(dosFile("SEEN3.TXT"), noticeOf("4", "1"));
  for (int call = 1; call <= 3; ++call) {
    std::string n = std::to_string(call);
    SCOPED_TRACE("call " + n);
    EXPECT_EQ(dosFile("LOGON" + n + ".LVL"), "0\r\n");
    EXPECT_EQ(dosFile("AFTER" + n + ".LVL"), "0\r\n");
    EXPECT_EQ(dosFile("DAT" + n + ".TXT"), ""); // the update had deleted it
  }
  for (const char* name :
       {"QBNOTICE.FLG", "QBNOTICE.RUN", "QBUPDATE.FLG", "QBUPDATE.RUN", "QUILLBOX.DAT"})
    EXPECT_FALSE(readAnyCase(board, name)) << name;
}

// A board whose own files are in lower case gets its notices in lower case, which
// DOSBox's cache of the directory does not know of: QBREQ empties the cache, so that
// DOS sees each caller's notice and deletes it before the next logon.
TEST_F(DosBoard, ANoticeInLowerCaseIsSeenAndDeletedInTurn) {
  for (const std::string& name : board.list())
    if (name.starts_with("SYSTEM") || name == "MAIL.SYS")
      fs::rename(board / name, board / foldName(name));
  Watcher watcher(board.path());
  RunResult run = runCalls(
      dosLines({"set QBWAIT=30", "echo 1 John Smith\tcalled at 20:11>QUILLBOX.DAT",
                "call LOGON.BAT", "type QUILLBOX.BBS>SEEN1.TXT", "call AFTERCAL.BAT",
                "echo 1 Jane Doe\tcalled at 20:12>QUILLBOX.DAT", "call LOGON.BAT",
                "if exist QUILLBOX.BBS echo there>THERE.TXT",
                "type QUILLBOX.BBS>SEEN2.TXT", "call AFTERCAL.BAT"}));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(board.exists("quillbox.bbs"));
  EXPECT_EQ(dosFile("SEEN1.TXT"), noticeOf("1", "1"));
  EXPECT_EQ(dosFile("THERE.TXT"), "there\r\n");
  EXPECT_EQ(dosFile("SEEN2.TXT"), noticeOf("3", "1, 2"));
}

// The board goes on only once the answer is complete: while the program runs, the
// flag is gone (taken as QBNOTICE.RUN), and QBREQ waits for that name as well. A
// stand-in for quillnote takes a second and writes its notice at the end.
TEST_F(DosBoard, TheLogonWaitsUntilTheNoticeIsWritten) {
  ScratchDir programs;
  programs.write("quillnote",
                 "#!/bin/sh\nsleep 1\nprintf 'the slow notice\\r\\n' >QUILLBOX.BBS\n");
  fs::permissions(programs / "quillnote", fs::perms::owner_all);
  Watcher watcher(board.path(), "/dev/null", programs.path());
  RunResult run = runCalls(
      dosLines({"set QBWAIT=30", "echo 1 John Smith\tcalled at 20:11>QUILLBOX.DAT",
                "call LOGON.BAT", "type QUILLBOX.BBS>SEEN.TXT"}));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(dosFile("SEEN.TXT"), "the slow notice\r\n");
}

// Nothing answers on the Linux side: the logon ends at its bound, with errorlevel 1
// and no notice at all, though the last caller's was there; the flag is taken back.
// The update's flag stays, and the watcher, once it runs, catches the update up.
TEST_F(DosBoard, WithoutAnAnswerTheLogonTimesOutAndShowsNoNotice) {
  board.write("QUILLBOX.DAT", "1 Jane Doe\tcalled at 20:10\r\n");
  ASSERT_EQ(runProgram(QUILLNOTE_BIN, {}, board.path()).status, 0);
  ASSERT_EQ(readAnyCase(board, "QUILLBOX.BBS"), noticeOf("3", "1, 2"));
  std::string lines =
      dosLines({"set QBWAIT=2", "echo 1 John Smith\tcalled at 20:15>QUILLBOX.DAT",
                "call LOGON.BAT"}) +
      levelInto("LOGON") +
      dosLines({"type QUILLBOX.BBS>SEEN.TXT",
                "if exist QUILLBOX.BBS echo there>THERE.TXT", "set QBWAIT=1",
                "call AFTERCAL.BAT"}) +
      levelInto("AFTER") + dosLines({"QBREQ NOTICE 1>LATE.OUT"}) + levelInto("LATE");
  auto start = std::chrono::steady_clock::now();
  RunResult run = runCalls(lines);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(dosFile("LOGON.LVL"), "1\r\n");
  EXPECT_EQ(dosFile("SEEN.TXT").find("mail"), std::string::npos) << dosFile("SEEN.TXT");
  EXPECT_EQ(dosFile("THERE.TXT"), "");
  EXPECT_EQ(dosFile("AFTER.LVL"), "1\r\n");
  EXPECT_EQ(dosFile("LATE.OUT"), "QBREQ: no answer from Quillbox in time\r\n");
  EXPECT_EQ(dosFile("LATE.LVL"), "1\r\n");
  // The three waits were kept, and none ran far past its bound.
  EXPECT_GE(took, 4s);
  EXPECT_LT(took, 30s);
  for (const char* name : {"QUILLBOX.BBS", "QUILLBOX.GBS", "QBNOTICE.FLG"})
    EXPECT_FALSE(readAnyCase(board, name)) << name;
  ASSERT_TRUE(readAnyCase(board, "QBUPDATE.FLG"));

  Watcher watcher(board.path());
  EXPECT_TRUE(goneWithin(board, "QBUPDATE.FLG", 20s));
  EXPECT_TRUE(goneWithin(board, "QBUPDATE.RUN", 20s));
  EXPECT_FALSE(readAnyCase(board, "QUILLBOX.DAT")); // John's update, caught up
}

// Bad input changes nothing and says why in one line: a wrong command line
// (errorlevel 3), a board's directory where nothing can be written or deleted
// (errorlevel 2; a CD-ROM drive of DOSBox, since root may write anywhere on Linux).
TEST_F(DosBoard, QbreqRefusesBadInputWithAReasonAndAnErrorlevel) {
  ScratchDir readOnly;
  readOnly.write("QUILLBOX.BBS", "an old notice\r\n");
  const std::string usage = "QBREQ: usage: QBREQ NOTICE|UPDATE [seconds, 1 to 3600]\r\n";
  struct Case {
    std::string tag;
    std::string command;
    std::string out;
    std::string level;
  };
  const std::vector<Case> cases = {
      {"NONE", "C:\\QBREQ", usage, "3"},
      {"WORD", "C:\\QBREQ NOTICES", usage, "3"},
      {"ZERO", "C:\\QBREQ notice 0", usage, "3"},
      {"LONG", "C:\\QBREQ UPDATE 3601", usage, "3"},
      {"MORE", "C:\\QBREQ UPDATE 5 6", usage, "3"},
      {"SIGN", "C:\\QBREQ UPDATE -5", usage, "3"},
      {"OLDN", "C:\\QBREQ NOTICE 1",
       "QBREQ: could not delete QUILLBOX.BBS of the last logon\r\n", "2"},
      {"FLAG", "C:\\QBREQ UPDATE 1", "QBREQ: could not write QBUPDATE.FLG\r\n", "2"},
  };
  std::string lines = "d:\r\n";
  for (const Case& c : cases)
    lines += c.command + ">C:\\" + c.tag + ".OUT\r\n" + levelInto("C:\\" + c.tag);
  lines += "c:\r\n";
  RunResult run =
      runCalls(lines, {"mount d \"" + readOnly.path().string() + "\" -t cdrom"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(dosFile(c.tag + ".OUT"), c.out);
    EXPECT_EQ(dosFile(c.tag + ".LVL"), c.level + "\r\n");
  }
  EXPECT_EQ(readOnly.list(), std::vector<std::string>{"QUILLBOX.BBS"});
  for (const char* name : {"QBNOTICE.FLG", "QBUPDATE.FLG"})
    EXPECT_FALSE(readAnyCase(board, name)) << name;
}

} // namespace
} // namespace qb::test
