#include "platform/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

using namespace std::chrono_literals;

auto noBusy = [](const std::string&) {};

// Takes the lock in a child process (as user `uid`, when given) and reports the
// outcome as its exit status; `holderSeen` gets the holder it was told of, or
// "taken:" and the holder text once it took the lock.
int takeInChild(const std::string& path, std::chrono::milliseconds wait,
                std::string* holderSeen = nullptr, int uid = -1) {
  int ends[2];
  if (pipe(ends) != 0)
    return -1;
  pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    if (uid >= 0 &&
        (setgid(static_cast<gid_t>(uid)) != 0 || setuid(static_cast<uid_t>(uid)) != 0))
      _exit(99);
    BoardLock lock(path);
    auto outcome = lock.take(wait, "child", [&](const std::string& holder) {
      ssize_t n = ::write(ends[1], holder.data(), holder.size());
      (void)n;
    });
    if (outcome == BoardLock::Outcome::taken) {
      std::string text = "taken:" + lock.holder();
      ssize_t n = ::write(ends[1], text.data(), text.size());
      (void)n;
    }
    _exit(outcome ? static_cast<int>(*outcome) : 2);
  }
  close(ends[1]);
  char text[256];
  ssize_t n = ::read(ends[0], text, sizeof text);
  close(ends[0]);
  if (holderSeen && n > 0)
    *holderSeen = std::string(text, static_cast<size_t>(n));
  int status = 0;
  waitpid(child, &status, 0);
  return WEXITSTATUS(status);
}

TEST(BoardLock, OneHolderAtATimeAndTheWaiterLearnsWho) {
  test::ScratchDir dir;
  std::string path = (dir / kLockFileName).string();
  {
    BoardLock lock(path);
    ASSERT_EQ(lock.take(0ms, "quillbox update", noBusy), BoardLock::Outcome::taken);
    std::string expected = std::to_string(getpid()) + " quillbox update";
    EXPECT_EQ(lock.holder(), expected);
    std::string seen;
    EXPECT_EQ(takeInChild(path, 100ms, &seen),
              static_cast<int>(BoardLock::Outcome::busy));
    EXPECT_EQ(seen, expected);
  }
  // Released: the file is gone, and the next run takes the lock at once.
  EXPECT_EQ(dir.list(), std::vector<std::string>{});
  EXPECT_EQ(takeInChild(path, 0ms), static_cast<int>(BoardLock::Outcome::taken));
}

// A run that waits gets the lock as soon as the holder lets go, also when the holder
// removed the file it was waiting on.
TEST(BoardLock, AWaiterGetsTheLockOnceItIsReleased) {
  test::ScratchDir dir;
  std::string path = (dir / kLockFileName).string();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    BoardLock lock(path);
    if (lock.take(0ms, "holder", noBusy) != BoardLock::Outcome::taken)
      _exit(1);
    ssize_t n = ::write(ready[1], "!", 1);
    usleep(300 * 1000);
    _exit(n == 1 ? 0 : 1); // the lock goes with the process
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  close(ready[0]);
  close(ready[1]);
  BoardLock lock(path);
  bool toldBusy = false;
  EXPECT_EQ(lock.take(5s, "waiter", [&](const std::string&) { toldBusy = true; }),
            BoardLock::Outcome::taken);
  EXPECT_TRUE(toldBusy);
  EXPECT_EQ(lock.holder(), std::to_string(getpid()) + " waiter");
  waitpid(holder, nullptr, 0);
}

// The board is run by more than one user (its own, root from cron). A lock file one of
// them made is locked by the others too: writable for those who may change the
// directory, read-only for the rest; and a file left by a killed run of another user
// is taken, its stale holder text not reported.
TEST(BoardLock, EveryUserOfTheBoardLocksTheSameFile) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to act as another user";
  test::ScratchDir dir;
  std::string path = (dir / kLockFileName).string();
  mode_t mask = umask(022);
  for (auto [dirMode, fileMode] : {std::pair{0755, 0644}, {0775, 0664}, {0777, 0666}}) {
    ASSERT_EQ(chmod(dir.path().c_str(), static_cast<mode_t>(dirMode)), 0);
    BoardLock lock(path);
    ASSERT_EQ(lock.take(0ms, "quillbox compile", noBusy), BoardLock::Outcome::taken);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, static_cast<mode_t>(fileMode)) << std::oct << dirMode;
  }
  umask(mask);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  constexpr int kNobody = 65534;
  {
    BoardLock root(path);
    ASSERT_EQ(root.take(0ms, "quillbox compile", noBusy), BoardLock::Outcome::taken);
    std::string seen;
    EXPECT_EQ(takeInChild(path, 100ms, &seen, kNobody),
              static_cast<int>(BoardLock::Outcome::busy));
    EXPECT_EQ(seen, std::to_string(getpid()) + " quillbox compile");
  }
  // What a killed root run leaves: its file, naming a process that is gone.
  {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "999999999 quillbox compile\n", 27), 27);
    ::close(fd);
  }
  std::string seen;
  EXPECT_EQ(takeInChild(path, 0ms, &seen, kNobody),
            static_cast<int>(BoardLock::Outcome::taken));
  EXPECT_EQ(seen, "taken:");
}

// A lock file that is a symbolic link is the file it names when its owner is the
// runner or the directory's owner: the holder's text goes there and the file goes at
// the end, the link stays. A stranger's link is refused and nothing is written there.
TEST(BoardLock, ALinkIsFollowedOnlyWhenTheRunnerOrTheDirectoryOwnsIt) {
  if (geteuid() != 0)
    GTEST_SKIP() << test::kNeedsRoot;
  struct Case {
    const char* what;
    uint32_t dirOwner;
    uint32_t linkOwner;
    bool taken;
  } cases[] = {
      {"the runner's link", 0, 0, true},
      {"the directory owner's link", test::kStranger, test::kStranger, true},
      {"a stranger's link", 0, test::kStranger, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    dir.write("run/board.lock", "");
    ASSERT_TRUE(test::giveDirectoryTo(dir / "board", c.dirOwner));
    std::string path = (dir / "board" / kLockFileName).string();
    ASSERT_TRUE(test::makeLinkOwnedBy("../run/board.lock", path, c.linkOwner));
    {
      BoardLock lock(path);
      auto outcome = lock.take(0ms, "quillbox update", noBusy);
      if (!c.taken) {
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().text(), test::strangerLinkReason(c.linkOwner));
        EXPECT_EQ(dir.read("run/board.lock"), "");
        continue;
      }
      ASSERT_EQ(outcome, BoardLock::Outcome::taken);
      EXPECT_EQ(dir.read("run/board.lock"),
                std::to_string(getpid()) + " quillbox update\n");
      // Another run meets it there.
      EXPECT_EQ(takeInChild(path, 0ms), static_cast<int>(BoardLock::Outcome::busy));
    }
    EXPECT_FALSE(dir.exists("run/board.lock"));
    EXPECT_TRUE(std::filesystem::is_symlink(path));
  }
}

TEST(BoardLock, AFileThatCannotBeMadeFails) {
  test::ScratchDir dir;
  BoardLock lock((dir / "nowhere" / kLockFileName).string());
  auto outcome = lock.take(0ms, "x", noBusy);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().code, ENOENT);
}

} // namespace
} // namespace qb
