#include "platform/temporaries.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "tests/support/testsupport.h"

namespace qb {
namespace {

// The process id of a process that has ended.
long endedProcess() {
  pid_t child = fork();
  if (child == 0)
    _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST(TemporaryNames, OnlyTheRunsOwnNamesCount) {
  struct Case {
    const char* name;
    long owner;
  } cases[] = {{".quillbox-123-0", 123}, {".quillbox-7-commit", 7},
               {".quillbox-commit", 0},  {".quillbox.lock", 0},
               {".quillbox-12x-0", 0},   {".quillbox-123", 0},
               {"quillbox-123-0", 0},    {".quillbox--1", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(temporaryOwner(c.name), c.owner) << c.name;
}

// Only the temporaries of runs that have ended go; another run's, this run's own,
// those a commit record still needs and every other name stay.
TEST(TemporaryNames, StaleOnesAreRemoved) {
  test::ScratchDir dir;
  std::string dead = std::to_string(endedProcess());
  std::string self = std::to_string(getpid());
  for (const std::string& name :
       std::vector<std::string>{".quillbox-" + dead + "-0", ".quillbox-" + dead + "-1",
                                ".quillbox-" + dead + "-2", ".quillbox-1-0",
                                ".quillbox-" + self + "-0", ".quillbox-commit", "1.MSG"})
    dir.write(name, "x");
  std::set<std::string> keep = {".quillbox-" + dead + "-2"};
  EXPECT_EQ(removeStaleTemporaries(dir.path().string(), keep), 2u);
  std::vector<std::string> left = {".quillbox-" + dead + "-2", ".quillbox-1-0",
                                   ".quillbox-" + self + "-0", ".quillbox-commit",
                                   "1.MSG"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(dir.list(), left);
}

// Every temporary of the run goes with a signal that ends it, however many there are;
// a fence holds the signal back until the steps it guards are done.
TEST(TemporaryNames, AnEndingSignalRemovesThemAll) {
  for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    test::ScratchDir dir;
    EXPECT_EXIT(
        {
          removeTemporariesOnEndingSignals();
          std::vector<TemporaryFile> files;
          files.reserve(5);
          for (int i = 0; i < 5; ++i)
            files.push_back(*createTemporaryFile(dir.path().string()));
          {
            SignalFence fence;
            raise(signal);
            if (dir.list().size() != 5)
              _exit(1); // the fence did not hold it back
          }
          _exit(2); // the signal did not end the run
        },
        ::testing::KilledBySignal(signal), "");
    EXPECT_EQ(dir.list(), std::vector<std::string>{});
  }
}

} // namespace
} // namespace qb
