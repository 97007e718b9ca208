#include "board/boardlock.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "board/diagnostics.h"
#include "tests/support/runend.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

using namespace std::chrono_literals;

struct LockWait {
  explicit LockWait(const char* seconds) { setenv("QUILLBOX_LOCK_WAIT", seconds, 1); }
  ~LockWait() { unsetenv("QUILLBOX_LOCK_WAIT"); }
};

TEST(LockWaits, TheSysopMaySetTheRunsWait) {
  struct Case {
    const char* value;
    std::chrono::milliseconds run;
    std::chrono::milliseconds edit;
  } cases[] = {{nullptr, 60s, 5s}, {"2", 2s, 2s},     {"0.25", 250ms, 250ms},
               {"0", 0ms, 0ms},    {"600", 600s, 5s}, {"soon", 60s, 5s},
               {"-1", 60s, 5s}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    if (c.value)
      setenv("QUILLBOX_LOCK_WAIT", c.value, 1);
    EXPECT_EQ(runLockWait(), c.run);
    EXPECT_EQ(editLockWait(), c.edit);
    unsetenv("QUILLBOX_LOCK_WAIT");
  }
}

// A run that finds the board's lock held for all of its wait ends with status 4 and
// names the holder; the editor is told who keeps the board busy.
TEST(BoardLocking, ABusyBoardEndsTheRunWithItsOwnStatus) {
  test::ScratchDir dir(true);
  LockWait wait("0.1");
  BoardLock holder(kLockFileName);
  ASSERT_EQ(holder.take(0ms, "quillbox update", [](const std::string&) {}),
            BoardLock::Outcome::taken);
  // flock locks belong to the open file: a second open of the file is another run.
  Diagnostics diagnostics = memoryDiagnostics("quillbox");
  auto end =
      test::runEndOf([&] { (void)lockBoardForRun(diagnostics, "quillbox compile"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->status, kBusyStatus);
  EXPECT_FALSE(end->abnormal);
  EXPECT_EQ(end->message,
            "\nThe board is busy with another run; nothing was done.  Abort!\n\n");
  std::string where = ".quillbox.lock (" +
                      std::filesystem::canonical(dir.path()).string() +
                      "/.quillbox.lock)";
  EXPECT_EQ(end->detail, where + ": still held by " + std::to_string(getpid()) +
                             " quillbox update; nothing was written");
  EditLock edit = lockBoardForEdit("quillbox editor");
  ASSERT_FALSE(edit);
  EXPECT_EQ(edit.error().holder, std::to_string(getpid()) + " quillbox update");
  EXPECT_FALSE(edit.error().error);
  holder.release();
  EditLock free = lockBoardForEdit("quillbox editor");
  ASSERT_TRUE(free);
  EXPECT_TRUE(*free);
}

} // namespace
} // namespace qb
