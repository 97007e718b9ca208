// One run at a time on a board, and every way out of a run cleaning up after it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include "platform/lock.h"
#include "quillbox/commands.h"
#include "tests/quillbox/runboard.h"
#include "tests/safety/safetyboard.h"
#include "tests/safety/tracedrun.h"

namespace qb::test {
namespace {

using namespace std::chrono_literals;

// Another run's hold on the board: the lock taken by this test process.
struct OtherRun {
  BoardLock lock;
  explicit OtherRun(const ScratchDir& dir) : lock((dir / kLockFileName).string()) {
    EXPECT_EQ(lock.take(0ms, "quillbox update", [](const std::string&) {}),
              BoardLock::Outcome::taken);
  }
  std::string holder() const { return std::to_string(getpid()) + " quillbox update"; }
};

std::string where(const ScratchDir& dir) {
  return ".quillbox.lock (" + realPath(dir, ".quillbox.lock") + ")";
}

// A second run waits the time it is given, saying so and for whom, then ends with
// status 4 having read and written nothing.
TEST(OneRunAtATime, ASecondRunGivesUpWithoutWritingAnything) {
  for (const char* command : {"compile", "update"}) {
    SCOPED_TRACE(command);
    ScratchDir dir;
    writeBoardForUpdate(dir);
    auto before = boardFiles(dir);
    OtherRun other(dir);
    auto started = std::chrono::steady_clock::now();
    RunResult run = runWithEnvironment({"QUILLBOX_LOCK_WAIT=0.3"}, QUILLBOX_BIN,
                                       {command}, dir.path());
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, startOfRun() +
                           "\nThe board is busy with another run; nothing was done.  "
                           "Abort!\n\n");
    EXPECT_EQ(run.err, "quillbox: waiting up to 0.3 s for " + other.holder() +
                           ", which holds " + where(dir) + "\nquillbox: " + where(dir) +
                           ": still held by " + other.holder() +
                           "; nothing was written\n");
    EXPECT_EQ(boardFiles(dir), before);
  }
}

// Another user's lock file, which this one may not write, is locked all the same (a
// read-only descriptor is enough for flock): the run waits for its holder and gives up
// with status 4, never runs beside it. A lock file that can be neither made nor opened
// ends the run the same way, having done nothing.
TEST(OneRunAtATime, ALockFileThatCannotBeWrittenIsStillTheBoardsLock) {
  ScratchDir dir;
  writeBoardForUpdate(dir);
  auto before = boardFiles(dir);
  std::string lock = realPath(dir) + "/.quillbox.lock";
  {
    OtherRun other(dir);
    // The holder's file exists; this user may only read it.
    auto environment = withFaults("open-write:" + lock + ":13");
    environment.push_back("QUILLBOX_LOCK_WAIT=0.2");
    RunResult run = runWithEnvironment(environment, QUILLBOX_BIN, {"update"}, dir.path());
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err, "quillbox: waiting up to 0.2 s for " + other.holder() +
                           ", which holds " + where(dir) + "\nquillbox: " + where(dir) +
                           ": still held by " + other.holder() +
                           "; nothing was written\n");
    EXPECT_EQ(boardFiles(dir), before);
  }
  RunResult refused = runWithEnvironment(withFaults("open-create:" + lock + ":13"),
                                         QUILLBOX_BIN, {"update"}, dir.path());
  EXPECT_EQ(refused.status, 4);
  EXPECT_EQ(refused.out,
            startOfRun() +
                "\nThe board's lock could not be taken; nothing was done.  Abort!\n\n");
  EXPECT_EQ(refused.err,
            "quillbox: " + where(dir) + ": Permission denied; nothing was written\n");
  EXPECT_EQ(boardFiles(dir), before);
}

// A run that finds the board busy goes on as soon as the other lets go; quillnote,
// meanwhile, is never held up.
TEST(OneRunAtATime, ARunWaitsForTheOtherAndQuillnoteForNone) {
  ScratchDir dir;
  writeBoardForUpdate(dir);
  auto other = std::make_unique<OtherRun>(dir);
  auto update = std::async(std::launch::async, [&] {
    return runWithEnvironment({"QUILLBOX_LOCK_WAIT=20"}, QUILLBOX_BIN, {"update"},
                              dir.path());
  });
  RunResult notice = runProgram(QUILLNOTE_BIN, {}, dir.path());
  EXPECT_EQ(notice.status, 0) << notice.err;
  EXPECT_TRUE(readAnyCase(dir, "QUILLBOX.BBS"));
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(dir.exists("QUILLBOX.DAT")); // the update still waits
  other.reset();
  RunResult run = update.get();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.err.starts_with("quillbox: waiting up to 20 s for ")) << run.err;
  EXPECT_FALSE(dir.exists("QUILLBOX.DAT"));
  EXPECT_FALSE(dir.exists(".quillbox.lock")); // it went with the run
}

// The signals that end a run remove what it was writing, wherever it was: a state
// file, a forwarded copy, a notice. The interrupt keeps its text and status; the
// others end the run by the signal. The next run finds nothing to clean.
TEST(EveryWayOut, TheSignalsRemoveTheRunsTemporaries) {
  if (installedStrace().empty())
    GTEST_SKIP() << "strace is not installed";
  ASSERT_EQ(straceProblem(), "");
  struct Case {
    const char* signal;
    int number;
  } signals[] = {{"INT", SIGINT}, {"QUIT", SIGQUIT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}};
  for (bool notice : {false, true}) {
    std::string program = notice ? QUILLNOTE_BIN : QUILLBOX_BIN;
    std::vector<std::string> args;
    if (!notice)
      args = {"update"};
    ScratchDir reference;
    writeBoardForUpdate(reference);
    // A signal at every sync: each comes while a temporary file is written.
    auto calls = changingCalls(program, args, reference.path());
    int syncs = static_cast<int>(
        std::count_if(calls.begin(), calls.end(),
                      [](const TracedCall& c) { return c.name == "fsync"; }));
    ASSERT_GT(syncs, 0);
    for (const Case& c : signals) {
      for (int nth = 1; nth <= syncs; ++nth) {
        SCOPED_TRACE(program + " SIG" + c.signal + " at fsync #" + std::to_string(nth));
        ScratchDir dir;
        writeBoardForUpdate(dir);
        RunResult run = runStoppedAt("fsync", nth, c.signal, program, args, dir.path());
        bool interrupt = !notice && (c.number == SIGINT || c.number == SIGQUIT);
        EXPECT_EQ(run.status, interrupt ? 1 : 128 + c.number);
        if (interrupt) {
          EXPECT_TRUE(run.out.ends_with(std::string(kInterruptText))) << run.out;
        }
        EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
        EXPECT_FALSE(dir.exists(".quillbox.lock"));
      }
    }
  }
}

// A state file or a notice that is a symbolic link to a file elsewhere is replaced
// with its temporary beside that file; what a killed run left there is removed by the
// next run as it is in the board's directory. Another run's temporary stays.
TEST(EveryWayOut, TemporariesBesideALinkedFilesTargetAreRemovedToo) {
  ScratchDir dir;
  writeRuleBoard(dir);
  ASSERT_EQ(runQuillbox(dir, {"compile"}).status, 0);
  ScratchDir elsewhere;
  for (const char* name : {"USERBASE.CTL", "QUILLBOX.BBS"}) {
    if (dir.exists(name))
      std::filesystem::rename(dir / name, elsewhere / name);
    else
      elsewhere.write(name, "a notice");
    std::filesystem::create_symlink(elsewhere / name, dir / name);
  }
  pid_t child = fork();
  if (child == 0)
    _exit(0);
  waitpid(child, nullptr, 0);
  std::string stale = ".quillbox-" + std::to_string(child) + "-0";
  std::string alive = ".quillbox-1-0"; // init's, which runs
  for (const char* program : {QUILLBOX_BIN, QUILLNOTE_BIN}) {
    SCOPED_TRACE(program);
    elsewhere.write(stale, "left by a killed run");
    elsewhere.write(alive, "another run's");
    std::vector<std::string> args;
    if (std::string_view(program) == QUILLBOX_BIN)
      args = {"update"};
    RunResult run = runProgram(program, args, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(elsewhere.exists(stale));
    EXPECT_TRUE(elsewhere.exists(alive));
  }
}

// An ending signal that comes as a forwarded copy or a moved message is linked into
// place waits until its source is marked or deleted: ending the run in between would
// leave the message twice. After the next run every message stands exactly once, as
// after a run that nothing stopped.
TEST(EveryWayOut, ASignalAtTheCopysLinkLeavesNoMessageTwice) {
  if (installedStrace().empty())
    GTEST_SKIP() << "strace is not installed";
  ASSERT_EQ(straceProblem(), "");
  const char* const signals[] = {"TERM", "INT", "HUP", "QUIT"};
  ScratchDir reference;
  writeBoardForUpdate(reference);
  auto calls = changingCalls(QUILLBOX_BIN, {"update"}, reference.path());
  auto after = boardFiles(reference);
  std::vector<int> copyLinks; // the links of forwarded copies, by their count of links
  int links = 0;
  for (const TracedCall& call : calls)
    if (call.name == "link" && ++links &&
        call.arguments.find("\"MSGS/NET/") != std::string::npos)
      copyLinks.push_back(links);
  ASSERT_FALSE(copyLinks.empty());
  for (const char* signal : signals)
    for (int nth : copyLinks) {
      SCOPED_TRACE(std::string("update, SIG") + signal + " at link #" +
                   std::to_string(nth));
      ScratchDir dir;
      writeBoardForUpdate(dir);
      RunResult stopped =
          runStoppedAt("link", nth, signal, QUILLBOX_BIN, {"update"}, dir.path());
      EXPECT_NE(stopped.status, 0);
      EXPECT_EQ(runQuillbox(dir, {"update"}).status, 0);
      EXPECT_EQ(boardFiles(dir), after);
    }

  for (const char* signal : signals) {
    SCOPED_TRACE(std::string("Move, SIG") + signal);
    ScratchDir dir;
    writeAreaDefinition(dir, 0, "MSGS\\", kAreaMatrix);
    writeAreaDefinition(dir, 1, "OTHER\\");
    writeMessage(dir, "msgs/1.msg", makeHeader("Fred", "Sysop"));
    std::filesystem::create_directory(dir / "other");
    std::string message = dir.read("msgs/1.msg");
    RunResult stopped =
        runStoppedAt("link", 1, signal, QUILLBOX_BIN, {"editor"}, dir.path(), "M1\rq");
    EXPECT_NE(stopped.status, 0);
    auto messages = messageFiles(dir);
    EXPECT_EQ(messages.size(), 1u) << "the message stands twice or not at all";
    if (messages.size() == 1) {
      EXPECT_TRUE(messages.begin()->first.starts_with("other/"))
          << messages.begin()->first;
      EXPECT_EQ(messages.begin()->second, message);
    }
    EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
  }
}

} // namespace
} // namespace qb::test
