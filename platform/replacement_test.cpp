#include "platform/replacement.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/support/testsupport.h"

namespace qb {
namespace {

TEST(Replacement, CommitReplacesWholeAndLeavesNoTemporary) {
  test::ScratchDir dir(true);
  dir.write("T.CTL", "old content");
  {
    auto r = Replacement::begin("T.CTL");
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->write(test::asBytes("new")));
    EXPECT_EQ(dir.read("T.CTL"), "old content"); // untouched until the commit
    ASSERT_TRUE(r->commit());
  }
  EXPECT_EQ(dir.read("T.CTL"), "new");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"T.CTL"});
}

TEST(Replacement, AbandonedReplacementKeepsTheOldFile) {
  test::ScratchDir dir(true);
  dir.write("T.CTL", "old");
  {
    auto r = Replacement::begin("T.CTL");
    ASSERT_TRUE(r);
    r->write(test::asBytes("partial"));
  }
  EXPECT_EQ(dir.read("T.CTL"), "old");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"T.CTL"});
}

// The disk refuses the new file half way (a file size limit, with the signal that
// would end the process ignored, so the write fails as on a full disk). Whether the
// refused write is the first or a later one, and even when room is made again before
// the next write, nothing is committed: the old file, larger than the limit, stays
// whole and the temporary goes.
TEST(Replacement, AWriteThatFailsHalfWayIsNeverCommitted) {
  struct Case {
    const char* what;
    std::vector<size_t> writes; // the sizes written one after the other
    bool roomAgain;             // the limit is lifted once a write was refused
  } cases[] = {
      {"the first write crosses the limit", {1500}, false},
      {"a later write crosses it", {600, 600}, false},
      {"the next write finds room again", {600, 600, 10}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir(true);
    const std::string old(3000, 'o');
    dir.write("T.CTL", old);
    // Exits 0 when a write was refused and the commit too.
    auto replaceUnderALimit = [&c] {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      rlim_t unlimited = limit.rlim_cur;
      limit.rlim_cur = 1024;
      setrlimit(RLIMIT_FSIZE, &limit);
      auto r = Replacement::begin("T.CTL");
      if (!r)
        std::_Exit(2);
      bool refused = false;
      for (size_t size : c.writes) {
        refused = !r->write(std::vector<uint8_t>(size, 'n')) || refused;
        if (refused && c.roomAgain) {
          limit.rlim_cur = unlimited;
          setrlimit(RLIMIT_FSIZE, &limit);
        }
      }
      std::_Exit(!refused ? 3 : r->commit() ? 4 : 0);
    };
    EXPECT_EXIT(replaceUnderALimit(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(dir.read("T.CTL"), old);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"T.CTL"});
  }
}

TEST(Replacement, ATemporaryNameLeftByAKilledRunIsPassedOver) {
  test::ScratchDir dir(true);
  std::string stale = ".quillbox-" + std::to_string(getpid()) + "-0";
  dir.write(stale, "left behind");
  {
    auto r = Replacement::begin("T.CTL");
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->write(test::asBytes("new")));
    ASSERT_TRUE(r->commit());
  }
  EXPECT_EQ(dir.read("T.CTL"), "new");
  EXPECT_EQ(dir.read(stale), "left behind");
}

TEST(Replacement, MissingDirectoryCannotBegin) {
  test::ScratchDir dir(true);
  EXPECT_FALSE(Replacement::begin("nowhere/T.CTL"));
}

} // namespace
} // namespace qb
