// Symbolic links on a board that other users may write: a run (of root, from cron)
// writes through a link only when its owner is that run's user or the owner of the
// directory it stands in, as the kernel has it in sticky directories. A refused link
// ends the run as a file it cannot write does, names the link's owner, and leaves the
// file it names and every file of the board as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/quillbox/runboard.h"
#include "tests/safety/safetyboard.h"
#include "tests/support/board.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

const std::string kNoticeStart = "\x1b[2J\n"
                                 "Quillbox 2.06!  The mail notice of the logon\n"
                                 "Looking up the messages that wait for the caller.\n";
const std::string kAbnormal = "\nAbnormal program termination\n";

#define REQUIRE_ROOT()                                                                   \
  if (geteuid() != 0)                                                                    \
  GTEST_SKIP() << kNeedsRoot

// Puts a link at `name` of the board to the same file in `outside`, which gets the
// board's file (or `content` where the board has none), owned by `owner`.
void linkOut(const ScratchDir& dir, const ScratchDir& outside, const std::string& name,
             uint32_t owner, const std::string& content = "") {
  outside.write(name, dir.exists(name) ? dir.read(name) : content);
  fs::remove(dir / name);
  ASSERT_TRUE(makeLinkOwnedBy(outside / name, dir / name, owner));
}

// A state file or the commit record behind a stranger's link: compile and update end
// before they scan, and neither a message nor the file the link names changes.
TEST(StrangersLinks, AStateFileIsRefusedBeforeAnythingChanges) {
  REQUIRE_ROOT();
  const std::string recovery =
      "\nCould not complete the writing of .quillbox-commit that an earlier run "
      "began.  Abort!\n\n";
  struct Case {
    const char* command;
    std::string file;
    std::string out; // after the banner
  } cases[] = {
      {"compile", "USERBASE.CTL", "\nCould not create USERBASE.CTL.  Abort!\n\n"},
      {"compile", "QUILLBOX.CTL", "\nCould not write QUILLBOX.CTL.  Abort!\n\n"},
      {"update", "USERBASE.CTL", "\nCould not create USERBASE.CTL.  Abort!\n\n"},
      {"update", "AREASCAN.CTL", "\nCould not write AREASCAN.CTL.  Abort!\n\n"},
      {"update", ".quillbox-commit", recovery},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.file);
    ScratchDir dir;
    ScratchDir outside;
    writeBoardForUpdate(dir);
    linkOut(dir, outside, c.file, kStranger,
            std::string("quillbox commit 1\n") + "planted" + '\0' + "QUILLBOX.DAT" +
                '\0');
    auto before = boardFiles(dir);
    std::string theirs = outside.read(c.file);
    RunResult run = runQuillbox(dir, {c.command});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, startOfRun() + c.out);
    EXPECT_EQ(run.err,
              fileErrorLine("quillbox", dir, c.file, c.file, strangerLinkReason()) +
                  kAbnormal);
    EXPECT_EQ(boardFiles(dir), before);
    EXPECT_EQ(outside.read(c.file), theirs);
    EXPECT_EQ(outside.list(), std::vector<std::string>{c.file});
    // The refused record is the stranger's link itself, which stays.
    EXPECT_EQ(leftovers(dir).size(), c.file == ".quillbox-commit" ? 1u : 0u);
  }
}

// A commit record that another user put in the board's directory as a file of its own
// is not obeyed either: the file it would rename over QUILLBOX.CTL stays where it is.
TEST(StrangersLinks, ACommitRecordOfAnotherUserIsNotObeyed) {
  REQUIRE_ROOT();
  ScratchDir dir;
  writeBoardForUpdate(dir);
  dir.write("planted", "not the board's");
  dir.write(".quillbox-commit", std::string("quillbox commit 1\n") + "planted" + '\0' +
                                    "QUILLBOX.CTL" + '\0');
  ASSERT_EQ(lchown((dir / ".quillbox-commit").c_str(), kStranger, kStranger), 0);
  auto before = boardFiles(dir);
  RunResult run = runQuillbox(dir, {"update"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, startOfRun() +
                         "\nCould not complete the writing of .quillbox-commit that an "
                         "earlier run began.  Abort!\n\n");
  EXPECT_EQ(run.err,
            fileErrorLine("quillbox", dir, ".quillbox-commit", ".quillbox-commit",
                          "a record owned by nobody (uid 65534), neither root, "
                          "this user nor the directory's owner") +
                kAbnormal);
  EXPECT_EQ(boardFiles(dir), before);
}

// The runner's own link and one of the directory's owner are followed: the file they
// name is replaced as the board's own would be.
TEST(StrangersLinks, TheRunnersAndTheDirectoryOwnersLinksAreFollowed) {
  REQUIRE_ROOT();
  struct Case {
    const char* what;
    uint32_t dirOwner;
    uint32_t linkOwner;
  } cases[] = {{"the runner's", 0, 0}, {"the directory owner's", kStranger, kStranger}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    ScratchDir twin;
    ScratchDir outside;
    writeBoardForUpdate(dir);
    copyBoard(dir, twin);
    ASSERT_TRUE(giveDirectoryTo(dir.path(), c.dirOwner));
    for (const char* file : {"USERBASE.CTL", "QUILLBOX.CTL", "AREASCAN.CTL"})
      linkOut(dir, outside, file, c.linkOwner);
    RunResult run = runQuillbox(dir, {"update"});
    RunResult plain = runQuillbox(twin, {"update"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, plain.out);
    for (const char* file : {"USERBASE.CTL", "QUILLBOX.CTL", "AREASCAN.CTL"}) {
      EXPECT_TRUE(fs::is_symlink(dir / file)) << file;
      EXPECT_EQ(outside.read(file), twin.read(file)) << file;
    }
    EXPECT_EQ(messageFiles(dir), messageFiles(twin));
    EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
    EXPECT_EQ(leftovers(outside), std::vector<std::string>{});
  }
}

// The lock file behind a stranger's link is no lock to take: the run ends with status
// 4 as for a lock that cannot be taken, having written nothing. The runner's link is
// the lock, and the file it names goes at the end; the link stays.
TEST(StrangersLinks, TheLockFollowsOnlyTheRunnersOrTheDirectoryOwnersLink) {
  REQUIRE_ROOT();
  for (uint32_t owner : {kStranger, 0u}) {
    SCOPED_TRACE(owner);
    ScratchDir dir;
    ScratchDir outside;
    writeBoardForUpdate(dir);
    linkOut(dir, outside, ".quillbox.lock", owner);
    auto before = boardFiles(dir);
    RunResult run = runQuillbox(dir, {"update"});
    EXPECT_TRUE(fs::is_symlink(dir / ".quillbox.lock"));
    if (owner == 0) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_FALSE(outside.exists(".quillbox.lock"));
      continue;
    }
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out,
              startOfRun() +
                  "\nThe board's lock could not be taken; nothing was done.  Abort!\n\n");
    EXPECT_EQ(run.err, "quillbox: .quillbox.lock (" + realPath(dir, ".quillbox.lock") +
                           "): " + strangerLinkReason() + "; nothing was written\n");
    EXPECT_EQ(boardFiles(dir), before);
    EXPECT_EQ(outside.read(".quillbox.lock"), "");
  }
}

// A notice behind a stranger's link is neither removed nor replaced: quillnote ends
// with the removal's message, and the other notice goes all the same (no caller is
// shown another's mail). The directory owner's link is followed.
TEST(StrangersLinks, ANoticeFollowsOnlyTheRunnersOrTheDirectoryOwnersLink) {
  REQUIRE_ROOT();
  struct Case {
    std::string notice;
    std::string other;
  } cases[] = {{"QUILLBOX.BBS", "QUILLBOX.GBS"}, {"QUILLBOX.GBS", "QUILLBOX.BBS"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    ScratchDir dir;
    ScratchDir outside;
    writeBoardForUpdate(dir);
    dir.write(c.other, "old notice");
    linkOut(dir, outside, c.notice, kStranger, "their notice");
    RunResult run = runProgram(QUILLNOTE_BIN, {}, dir.path());
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, kNoticeStart + "\nCould not remove " + c.notice +
                           " of the last logon.  Abort!\n\n");
    EXPECT_EQ(run.err,
              fileErrorLine("quillnote", dir, c.notice, c.notice, strangerLinkReason()) +
                  kAbnormal);
    EXPECT_EQ(outside.read(c.notice), "their notice");
    EXPECT_EQ(outside.list(), std::vector<std::string>{c.notice});
    EXPECT_FALSE(dir.exists(c.other));
  }
  ScratchDir dir;
  ScratchDir twin;
  ScratchDir outside;
  writeBoardForUpdate(dir);
  copyBoard(dir, twin);
  ASSERT_TRUE(giveDirectoryTo(dir.path(), kStranger));
  linkOut(dir, outside, "QUILLBOX.BBS", kStranger, "their notice");
  RunResult run = runProgram(QUILLNOTE_BIN, {}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(runProgram(QUILLNOTE_BIN, {}, twin.path()).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir / "QUILLBOX.BBS"));
  EXPECT_EQ(outside.read("QUILLBOX.BBS"), twin.read("QUILLBOX.BBS"));
}

// A message behind a stranger's link is passed over as a message that cannot be
// written is, with a warning that names the owner; its file keeps its bytes (the alias
// would have switched its addressee). A stranger's link where a forwarded copy would
// go holds that number: the copy takes the next one, and nothing goes through it.
TEST(StrangersLinks, AMessageIsPassedOverAndACopyGoesPastTheLink) {
  REQUIRE_ROOT();
  ScratchDir dir;
  ScratchDir outside;
  writeBoardForUpdate(dir);
  linkOut(dir, outside, "MSGS/1/5.msg", kStranger);
  // compile forwarded two messages to 2 and 3 (1 is the area's high-water mark).
  ASSERT_EQ(dir.list("MSGS/NET"), (std::vector<std::string>{"2.msg", "3.msg"}));
  linkOut(dir, outside, "MSGS/NET/4.msg", kStranger, "planted");
  std::string theirs = outside.read("MSGS/1/5.msg");
  RunResult run = runQuillbox(dir, {"update"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::string passedOver = "; the scan passes the message over\n";
  EXPECT_EQ(run.err, "quillbox: MSGS\\1\\5.msg (" + realPath(dir, "MSGS/1/5.msg") +
                         "): " + strangerLinkReason() + passedOver +
                         "quillbox: msgs\\net\\4.msg (" +
                         realPath(dir, "MSGS/NET/4.msg") + "): " + strangerLinkReason() +
                         passedOver + "quillbox: 2 warnings\n");
  EXPECT_EQ(outside.read("MSGS/1/5.msg"), theirs);
  EXPECT_EQ(outside.read("MSGS/NET/4.msg"), "planted");
  // Round 1 forwards two messages: past the link, to 5 and 6.
  EXPECT_EQ(dir.list("MSGS/NET"),
            (std::vector<std::string>{"2.msg", "3.msg", "4.msg", "5.msg", "6.msg"}));
  EXPECT_EQ(readHeader(dir, "MSGS/NET/5.msg").toName.text(), "Mary Major");
}

// A board path through a drive_x link of a stranger is written through nowhere: the
// messages of the area on that drive are passed over as files that cannot be written,
// while the user file that is only read there is read. The runner's drive link is
// followed for writes too.
TEST(StrangersLinks, ADriveLinkIsFollowedForAWriteOnlyWhenItMayBe) {
  REQUIRE_ROOT();
  for (uint32_t owner : {kStranger, 0u}) {
    SCOPED_TRACE(owner);
    ScratchDir dir;
    ScratchDir drive;
    writeRuleBoard(dir);
    std::string cnf = dir.read("QUILLBOX.CNF");
    cnf.replace(cnf.find("USERS.BBS"), 9, "C:\\USERS.BBS");
    dir.write("QUILLBOX.CNF", cnf);
    fs::rename(dir / "USERS.BBS", drive / "USERS.BBS");
    writeAreaDefinition(dir, 3, "C:\\ECHO\\", kAreaEcho);
    fs::remove_all(dir / "MSGS/3");
    writeMessage(drive, "ECHO/1.msg", makeHeader("Fred", "Johnny", 0, "alias"),
                 "Text\r\n");
    std::string theirs = drive.read("ECHO/1.msg");
    ASSERT_TRUE(makeLinkOwnedBy(drive.path(), dir / "drive_c", owner));
    RunResult run = runQuillbox(dir, {"compile"});
    EXPECT_EQ(run.status, 0) << run.err;
    if (owner == 0) {
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(readHeader(drive, "ECHO/1.msg").toName.text(), "John Smith");
      continue;
    }
    EXPECT_EQ(run.err,
              "quillbox: C:\\ECHO\\1.msg (" + realPath(dir) +
                  "/drive_c/ECHO/1.msg): " + strangerLinkReason(kStranger, true) +
                  "; the scan passes the message over\nquillbox: 1 warning\n");
    EXPECT_EQ(drive.read("ECHO/1.msg"), theirs);
    EXPECT_EQ(drive.list(), (std::vector<std::string>{"ECHO", "USERS.BBS"}));
  }
}

} // namespace
} // namespace qb::test
