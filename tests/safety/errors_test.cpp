// Each failure of a file names it on the error stream, as the board names it, with its
// Linux path and the system's reason, before the console's own lines, which stay as
// they are. And a write or a sync that fails half way keeps the old files whole and
// leaves no temporary. The failures come from faultshim.cpp, so that they are the
// same for root and for any other user.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/quillbox/runboard.h"
#include "tests/safety/safetyboard.h"

namespace qb::test {
namespace {

const std::string kAbnormal = "\nAbnormal program termination\n";

// A compiled board with one new message for the update and a caller to refresh.
struct UpdateBoard {
  ScratchDir dir;
  UpdateBoard() {
    writeSmallBoard(dir, "areas 1,2,3,4\r\nusers USERS.BBS\r\n");
    EXPECT_EQ(runQuillbox(dir, {"compile"}).status, 0);
    writeMessage(dir, "MSGS/1/1.msg", makeHeader("Fred", "Jane Doe"));
    dir.write("QUILLBOX.DAT", "  Jane Doe\tx\r\n");
  }
  RunResult update(const std::string& faults) {
    return runWithEnvironment(withFaults(faults), QUILLBOX_BIN, {"update"}, dir.path());
  }
  std::string faultIn(std::string_view relative) const {
    return realPath(dir) + "/" + std::string(relative);
  }
};

std::string line(const ScratchDir& dir, std::string_view name, std::string_view relative,
                 int error) {
  return fileErrorLine("quillbox", dir, name, relative, std::strerror(error));
}

TEST(FailureLines, UpdateNamesTheFileItsPathAndTheReason) {
  struct Case {
    const char* what;
    std::string faults; // TEXT is replaced by the board's directory
    std::string outEnd;
    std::string file;
    int error;
  } cases[] = {
      {"an unreadable file", "open:TEXT/USERBASE.CTL:13",
       "Could not find USERBASE.CTL.  Abort!\n\n", "USERBASE.CTL", EACCES},
      {"a read error", "read:TEXT/USERBASE.CTL:5",
       "\nCould not read USERBASE.CTL: Input/output error.  Abort!\n\n", "USERBASE.CTL",
       EIO},
      {"a read error in the control file", "read:TEXT/QUILLBOX.CTL:5",
       "\nCould not read QUILLBOX.CTL: Input/output error.  Abort!\n\n", "QUILLBOX.CTL",
       EIO},
      // The scan's progress file is there but cannot be opened: it is not taken for
      // none, which would rescan every area.
      {"an unreadable AREASCAN.CTL", "open:TEXT/AREASCAN.CTL:13",
       "\nCould not read AREASCAN.CTL: Permission denied.  Abort!\n\n", "AREASCAN.CTL",
       EACCES},
      {"a disk that runs full", "write:TEXT/.quillbox-:28:30",
       "\n\nWriting USERBASE.CTL...\nCould not write USERBASE.CTL.  Abort!\n\n",
       "USERBASE.CTL", ENOSPC},
      // The new USERBASE.CTL went to the disk; QUILLBOX.CTL's sync fails, so neither
      // takes its place.
      {"a sync that fails half way", "fsync:TEXT/.quillbox-:5:1",
       "\nWriting QUILLBOX.CTL....  \nCould not write QUILLBOX.CTL.  Abort!\n\n",
       "QUILLBOX.CTL", EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateBoard board;
    std::string faults = c.faults;
    faults.replace(faults.find("TEXT"), 4, realPath(board.dir));
    auto before = boardFiles(board.dir);
    RunResult run = board.update(faults);
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(run.out.starts_with(startOfRun())) << run.out;
    EXPECT_TRUE(run.out.ends_with(c.outEnd)) << run.out;
    EXPECT_EQ(run.err, line(board.dir, c.file, c.file, c.error) + kAbnormal);
    EXPECT_EQ(boardFiles(board.dir), before); // nothing changed, nothing left
  }
}

// A board on a read-only file system is told in one line, before the scan: the lock
// cannot be made there, and nothing else could be either.
TEST(FailureLines, AReadOnlyBoardEndsBeforeTheScan) {
  for (const char* command : {"compile", "update"}) {
    SCOPED_TRACE(command);
    UpdateBoard board;
    for (int n = 2; n <= 6; ++n)
      writeMessage(board.dir, "MSGS/1/" + std::to_string(n) + ".msg",
                   makeHeader("Fred", "Jane Doe"));
    auto before = boardFiles(board.dir);
    // Everything that opens for writing fails as on a read-only mount.
    std::string root = realPath(board.dir);
    RunResult run = runWithEnvironment(
        withFaults("open-create:" + root + "/:30;open:" + root + "/MSGS/:30"),
        QUILLBOX_BIN, {command}, board.dir.path());
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, startOfRun() + "\nCould not create USERBASE.CTL.  Abort!\n\n");
    EXPECT_EQ(run.err,
              line(board.dir, "USERBASE.CTL", "USERBASE.CTL", EROFS) + kAbnormal);
    EXPECT_EQ(boardFiles(board.dir), before);
  }
}

// The state files among a board's files, by their names in lower case.
std::map<std::string, std::string>
stateFiles(const std::map<std::string, std::string>& files) {
  std::map<std::string, std::string> state;
  for (const auto& [name, bytes] : files) {
    std::string folded = name;
    for (char& c : folded)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (folded == "quillbox.ctl" || folded == "userbase.ctl" || folded == "areascan.ctl")
      state[folded] = bytes;
  }
  return state;
}

// A write past the file size limit (ulimit -f) fails as a full disk does: the run
// ends naming the file, the old state files stay whole and no temporary is left.
TEST(FailureLines, AFileSizeLimitEndsTheRunWithItsMessage) {
  ScratchDir dir;
  writeBoardForUpdate(dir);
  auto before = boardFiles(dir);
  std::string bin = QUILLBOX_BIN;
  RunResult run =
      runProgram("/bin/sh", {"-c", "ulimit -f 1; exec \"$0\" compile", bin}, dir.path());
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(run.out.ends_with("\nCould not write QUILLBOX.CTL.  Abort!\n\n"))
      << run.out;
  EXPECT_EQ(run.err, line(dir, "QUILLBOX.CTL", "QUILLBOX.CTL", EFBIG) + kAbnormal);
  EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
  EXPECT_EQ(stateFiles(boardFiles(dir)), stateFiles(before));
}

// A message directory that cannot be read is no empty area: its entries would be
// dropped and its progress set back. The run ends naming it; a directory that cannot
// be opened before any message is changed, one whose entries fail to read before the
// state files are written.
TEST(FailureLines, AnUnreadableMessageDirectoryEndsTheRun) {
  struct Case {
    const char* what;
    std::string fault; // DIR: the area's directory
    int error;
    bool messagesKept; // the messages of the areas scanned before it are untouched
  } cases[] = {
      {"an open refused", "opendir:DIR:13", EACCES, true},
      {"a read error of its entries", "readdir:DIR:5:1", EIO, false},
  };
  for (const char* command : {"compile", "update"})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(command) + ": " + c.what);
      ScratchDir dir;
      writeRuleBoard(dir);
      if (std::string_view(command) == "update") {
        ASSERT_EQ(runQuillbox(dir, {"compile"}).status, 0);
        addRoundOfMail(dir, 1);
      }
      auto messages = messageFiles(dir);
      auto before = boardFiles(dir);
      std::string fault = c.fault;
      fault.replace(fault.find("DIR"), 3, realPath(dir) + "/MSGS/3");
      RunResult run =
          runWithEnvironment(withFaults(fault), QUILLBOX_BIN, {command}, dir.path());
      EXPECT_EQ(run.status, 3);
      EXPECT_TRUE(run.out.ends_with(
          "\nCould not read MSGS\\3\\: " + std::string(std::strerror(c.error)) +
          ".  Abort!\n\n"))
          << run.out;
      EXPECT_EQ(run.err, "quillbox: MSGS\\3\\ (" + realPath(dir) +
                             "/MSGS/3/): " + std::strerror(c.error) + "\n" + kAbnormal);
      EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
      EXPECT_EQ(stateFiles(boardFiles(dir)), stateFiles(before));
      if (c.messagesKept) {
        EXPECT_EQ(messageFiles(dir), messages);
      }
    }
  // The inspector does not report such an area as empty either.
  ScratchDir dir;
  writeRuleBoard(dir);
  ASSERT_EQ(runQuillbox(dir, {"compile"}).status, 0);
  RunResult run =
      runWithEnvironment(withFaults("opendir:" + realPath(dir) + "/MSGS/3:13"),
                         QUILLINFO_BIN, {}, dir.path());
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "quillinfo: MSGS\\3\\ (" + realPath(dir) +
                         "/MSGS/3/): Permission denied\n"
                         "quillinfo: Could not read MSGS\\3\\: Permission denied.  "
                         "Abort!\n" +
                         kAbnormal);
}

// The same for an area behind a directory that this user may not search, and for an
// area's own directory in another letter case than its text: the area is not taken for
// one whose directory is missing, and the path named is the directory as it is found.
// (Permissions hold only for a user other than root: the run is made as nobody.)
TEST(FailureLines, AnAreaBehindADirectoryThatCannotBeSearched) {
  std::string setpriv = findOnPath("setpriv");
  if (geteuid() != 0 || setpriv.empty())
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  struct Case {
    const char* parent; // where the area's directory ECHO\3\ really is
    const char* locked; // the directory made unreadable
    const char* named;  // the path the failure line names
  } cases[] = {
      {"ECHO", "ECHO", "/ECHO/3/"},
      {"echo", "echo/3", "/echo/3/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locked);
    ScratchDir dir;
    writeRuleBoard(dir);
    writeAreaDefinition(dir, 3, "ECHO\\3\\", kAreaEcho);
    std::filesystem::create_directories(dir / c.parent);
    std::filesystem::rename(dir / "MSGS/3", dir / c.parent / "3");
    ASSERT_EQ(runQuillbox(dir, {"compile"}).status, 0);
    addRoundOfMail(dir, 1);
    // The round's echo message, where the area now is.
    std::filesystem::rename(dir / "MSGS/3/2.msg", dir / c.parent / "3/2.msg");
    std::filesystem::remove(dir / "MSGS/3");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
      ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod((dir / c.locked).c_str(), 0), 0);
    auto before = boardFiles(dir);
    RunResult run = runProgram(
        setpriv,
        {"--reuid=65534", "--regid=65534", "--clear-groups", QUILLBOX_BIN, "update"},
        dir.path());
    chmod((dir / c.locked).c_str(), 0755);
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(run.out.ends_with("\nCould not read ECHO\\3\\: Permission denied.  "
                                  "Abort!\n\n"))
        << run.out;
    EXPECT_EQ(run.err, "quillbox: ECHO\\3\\ (" + realPath(dir) + c.named +
                           "): Permission denied\n" + kAbnormal);
    EXPECT_EQ(boardFiles(dir), before);
  }
}

TEST(FailureLines, TheNoticeWriterNamesItsFileToo) {
  struct Case {
    const char* what;
    std::string faults;
    std::string outEnd;
    std::string detail;
  } cases[] = {
      {"a disk that runs full", "write:TEXT/.quillbox-:28",
       "\nCould not write QUILLBOX.BBS; no notice of an earlier caller is left.  "
       "Abort!\n\n",
       "QUILLBOX.BBS (TEXT/quillbox.bbs): No space left on device"},
      // Nothing can be made, renamed or removed: the notice of the last logon stays,
      // and the message says so before anything else is tried.
      {"a read-only board", "open-create:TEXT/:30;unlink:TEXT/:30;rename:TEXT/:30",
       "\nCould not remove QUILLBOX.BBS of the last logon.  Abort!\n\n",
       "QUILLBOX.BBS (TEXT/quillbox.bbs): Read-only file system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateBoard board;
    board.dir.write("quillbox.bbs", "the last caller's notice");
    std::string faults = c.faults;
    for (size_t at; (at = faults.find("TEXT")) != std::string::npos;)
      faults.replace(at, 4, realPath(board.dir));
    std::string detail = c.detail;
    detail.replace(detail.find("TEXT"), 4, realPath(board.dir));
    RunResult run =
        runWithEnvironment(withFaults(faults), QUILLNOTE_BIN, {}, board.dir.path());
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(run.out.ends_with(c.outEnd)) << run.out;
    EXPECT_EQ(run.err, "quillnote: " + detail + "\n" + kAbnormal);
    EXPECT_EQ(leftovers(board.dir), std::vector<std::string>{});
  }
}

// A forwarded copy that cannot be made, and a source that cannot be deleted after it:
// the console's lines as before, and on the error stream what failed and why.
TEST(FailureLines, ForwardingSaysWhatFailedAndGoesOn) {
  ScratchDir dir;
  writeRuleBoard(dir);
  std::string net = realPath(dir) + "/MSGS/NET/";
  RunResult run = runWithEnvironment(withFaults("link:" + net + ":28"), QUILLBOX_BIN,
                                     {"compile"}, dir.path());
  EXPECT_EQ(run.status, 0);
  for (const char* source : {"MSGS\\1\\2.msg", "MSGS\\1\\3.msg"})
    EXPECT_NE(run.out.find("\nCould not write the forwarded copy msgs\\net\\2.msg; " +
                           std::string(source) + " is left as it was.\n"),
              std::string::npos)
        << run.out;
  std::string copyLine =
      "quillbox: msgs\\net\\2.msg (" + net + "2.msg): No space left on device\n";
  EXPECT_EQ(run.err, copyLine + copyLine + "quillbox: 2 warnings\n");
  EXPECT_EQ(dir.list("MSGS/NET"), std::vector<std::string>{});
  EXPECT_TRUE(dir.exists("MSGS/1/2.msg"));

  ScratchDir again;
  writeRuleBoard(again);
  std::string moved = realPath(again, "MSGS/1/2.msg");
  run = runWithEnvironment(withFaults("unlink:" + moved + ":13"), QUILLBOX_BIN,
                           {"compile"}, again.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\nCould not delete MSGS\\1\\2.msg after forwarding it.\n"),
            std::string::npos);
  EXPECT_EQ(run.err, "quillbox: MSGS\\1\\2.msg (" + moved +
                         "): Permission denied\nquillbox: 1 warning\n");
}

// The inspector takes a file that is there but cannot be opened for no file: it ends
// naming it, instead of answering "No mail is waiting" for a board it could not read.
TEST(FailureLines, QuillinfoTakesNoUnopenableFileForAbsent) {
  for (const char* file : {"USERBASE.CTL", "MAIL.SYS", "AREASCAN.CTL"}) {
    SCOPED_TRACE(file);
    UpdateBoard board;
    RunResult run =
        runWithEnvironment(withFaults("open:" + board.faultIn(file) + ":13"),
                           QUILLINFO_BIN, {"user", "Jane Doe"}, board.dir.path());
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "");
    std::string detail =
        fileErrorLine("quillinfo", board.dir, file, file, "Permission denied");
    EXPECT_EQ(run.err,
              detail + "quillinfo: Could not read " + file +
                  ": Permission denied.  Abort!\n\nAbnormal program termination\n");
  }
}

// A sync of what the scan changed in place that fails ends the update before its
// commit, as a failed write does: the state files stay those of the compile, and the
// line names the message, its path and the reason. The next update, with the disk
// well again, switches the alias as an uninterrupted run does.
TEST(FailureLines, AFailedSyncOfChangedMessagesEndsBeforeTheCommit) {
  ScratchDir dir;
  writeBoardForUpdate(dir);
  auto before = boardFiles(dir);
  RunResult run = runWithEnvironment(withFaults("syncfs:" + realPath(dir) + ":5"),
                                     QUILLBOX_BIN, {"update"}, dir.path());
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(run.out.ends_with("\nCould not write MSGS\\1\\5.msg.  Abort!\n\n"))
      << run.out;
  EXPECT_EQ(run.err, line(dir, "MSGS\\1\\5.msg", "MSGS/1/5.msg", EIO) + kAbnormal);
  auto now = boardFiles(dir);
  for (const char* name :
       {"QUILLBOX.CTL", "AREASCAN.CTL", "USERBASE.CTL", "QUILLBOX.DAT"})
    EXPECT_EQ(now[name], before[name]) << name;
  EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
  EXPECT_EQ(runQuillbox(dir, {"update"}).status, 0);
  EXPECT_EQ(readHeader(dir, "MSGS/1/5.msg").toName.text(), "John Smith");
}

// The editor shows on its prompt row a header write and a delete that failed.
TEST(FailureLines, TheEditorShowsAFailedWriteAndDelete) {
  struct Case {
    const char* what;
    std::string keys;
    std::string faults; // TEXT: the message's path
    std::string note;
  } cases[] = {
      {"a header write", "P", "fsync:TEXT:5",
       "Could not write MSGS\\1.msg: Input/output error"},
      {"a delete", "Z", "unlink:TEXT:13",
       "Could not delete MSGS\\1.msg: Permission denied"},
      {"a move's delete", "M0\r", "unlink:TEXT:13",
       "Copied; could not delete MSGS\\1.msg: Permission denied"},
      // The header reads whole; the text behind it fails: neither the viewer nor the
      // printer takes what came before for the whole text.
      {"a view", "V ", "read:TEXT:5:1", "Could not read MSGS\\1.msg: Input/output error"},
      {"a print", "*", "read:TEXT:5:1", "Could not read MSGS\\1.msg: Input/output error"},
      // No write goes on without the board's lock.
      {"a lock that cannot be made", "P", "open-create:/.quillbox.lock:13",
       "Could not lock the board: Permission denied"},
      // A directory that cannot be read holds messages unknown: nothing is numbered
      // after them, and the area is not shown as empty without a word.
      {"a move into an unreadable area", "M1\r", "opendir:BOARD/other:13",
       "Could not read OTHER\\: Permission denied"},
      {"an unreadable area", "", "opendir:BOARD/msgs:13",
       "Could not read MSGS\\: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    writeAreaDefinition(dir, 0, "MSGS\\", kAreaMatrix);
    writeAreaDefinition(dir, 1, "OTHER\\");
    std::filesystem::create_directory(dir / "other");
    writeMessage(dir, "msgs/1.msg", makeHeader("Fred", "Sysop"));
    std::string faults = c.faults;
    if (size_t at = faults.find("TEXT"); at != std::string::npos)
      faults.replace(at, 4, realPath(dir, "msgs/1.msg"));
    if (size_t at = faults.find("BOARD"); at != std::string::npos)
      faults.replace(at, 5, realPath(dir));
    auto before = readHeader(dir, "msgs/1.msg");
    RunResult run = runWithEnvironment(withFaults(faults), QUILLBOX_BIN, {"editor"},
                                       dir.path(), c.keys + "q");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\x1b[23;20H" + c.note + "\x1b[23;16H"), std::string::npos)
        << run.out;
    EXPECT_TRUE(dir.exists("msgs/1.msg"));
    EXPECT_EQ(dir.list("other"), std::vector<std::string>{});
    if (c.faults.find("lock") != std::string::npos) {
      EXPECT_EQ(readHeader(dir, "msgs/1.msg"), before);
    }
  }
}

} // namespace
} // namespace qb::test
