#include "platform/printer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/testsupport.h"

namespace qb {
namespace {

// Puts a stand-in spooler first on the PATH for the life of the test.
class StandInSpooler {
public:
  explicit StandInSpooler(const std::string& script) {
    dir_.write("bin/lp", script);
    std::filesystem::permissions(dir_ / "bin/lp", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath_).c_str(), 1);
  }
  ~StandInSpooler() { setenv("PATH", oldPath_.c_str(), 1); }

private:
  test::ScratchDir dir_;
  std::string oldPath_;
};

TEST(PrintRaw, SpoolerGetsTheBytesUnchangedWithFixedArguments) {
  test::ScratchDir out;
  StandInSpooler spooler("#!/bin/sh\necho \"$@\" > '" + (out / "args").string() +
                         "'\ncat > '" + (out / "data").string() + "'\n");
  std::string bytes = std::string("From : x\n\r\x8d\0end", 15) + std::string(70000, 'z');
  EXPECT_TRUE(printRaw(bytes));
  EXPECT_TRUE(out.read("data") == bytes); // too long to show when it differs
  EXPECT_EQ(out.read("args"), "-s -o raw\n");
}

TEST(PrintRaw, FailureOfTheSpoolerIsReportedInItsOwnWords) {
  {
    StandInSpooler spooler("#!/bin/sh\ncat >/dev/null\necho 'lp: no default "
                           "destination' >&2\nexit 1\n");
    PrintOutcome outcome = printRaw("text");
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().spoolerSaid, "lp: no default destination\n");
    EXPECT_FALSE(outcome.error().error); // the system did its part
  }
  {
    // What a spooler says when it succeeds is no failure.
    StandInSpooler spooler("#!/bin/sh\ncat >/dev/null\necho 'lp: warning' >&2\n");
    EXPECT_TRUE(printRaw("text"));
  }
  {
    // It may say a great deal before it reads the job, without a hang; only the start
    // is kept.
    StandInSpooler spooler("#!/bin/sh\nhead -c 200000 /dev/zero | tr '\\0' e >&2\n"
                           "cat >/dev/null\nexit 1\n");
    PrintOutcome outcome = printRaw(std::string(1 << 20, 'x'));
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().spoolerSaid, std::string(4096, 'e'));
  }
  {
    // A spooler that stops reading at once must not take the caller down.
    StandInSpooler spooler("#!/bin/sh\nexit 0\n");
    PrintOutcome outcome = printRaw(std::string(1 << 20, 'x'));
    ASSERT_FALSE(outcome);
    ASSERT_TRUE(outcome.error().error);
    EXPECT_TRUE(outcome.error().error->is(std::errc::broken_pipe));
  }
  {
    // No spooler on the PATH at all.
    test::ScratchDir empty;
    const char* path = std::getenv("PATH");
    std::string oldPath = path ? path : "";
    setenv("PATH", empty.path().c_str(), 1);
    PrintOutcome outcome = printRaw("text");
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().spoolerSaid, "");
    ASSERT_TRUE(outcome.error().error);
    EXPECT_TRUE(outcome.error().error->missing());
    EXPECT_EQ(outcome.error().error->path, "lp");
  }
}

// The spooler starts with every signal at its default action and none blocked, though
// the editor runs with a broken pipe ignored and the ending signals held back.
TEST(PrintRaw, TheSpoolerStartsWithDefaultSignals) {
  test::ScratchDir out;
  // grep reads its own masks, which it has from the spooler's process by exec: the
  // shell's masks while it forks a child are not the spooler's.
  StandInSpooler spooler(
      "#!/bin/sh\ncat >/dev/null\nexec grep -E '^Sig(Ign|Blk):' /proc/self/status > '" +
      (out / "signals").string() + "'\n");
  EXPECT_EXIT(
      {
        signal(SIGPIPE, SIG_IGN);
        signal(SIGHUP, SIG_IGN);
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGTERM);
        sigaddset(&block, SIGINT);
        sigprocmask(SIG_BLOCK, &block, nullptr);
        _exit(printRaw("text") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The masks as hex, one bit per signal from 1 up; the C library's own signals
  // above 31 are its business.
  std::string shown = out.read("signals");
  unsigned long blocked = 0, ignored = 0;
  ASSERT_EQ(std::sscanf(shown.c_str(), "SigBlk:\t%lx\nSigIgn:\t%lx", &blocked, &ignored),
            2)
      << shown;
  constexpr unsigned long kClassicSignals = (1ul << 31) - 1;
  EXPECT_EQ(blocked & kClassicSignals, 0u) << shown;
  EXPECT_EQ(ignored & kClassicSignals, 0u) << shown;
}

} // namespace
} // namespace qb
