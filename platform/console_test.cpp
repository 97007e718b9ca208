#include "platform/console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/interrupt.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

// The run outlives a console whose reader has gone: its output is lost, nothing else.
TEST(ConsoleOutput, AReaderThatHasGoneDoesNotEndTheRun) {
  EXPECT_EXIT(
      {
        int fds[2];
        if (pipe(fds) != 0)
          _exit(2);
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        Console console = openStandardConsole();
        write(console, std::string(20000, 'x'));
        flush(console);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ConsoleOutput, PipeGetsRawBytesOnFlush) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Console console;
  console.fd = fds[1];
  write(console, "\xC4\xC4");
  write(console, "x");
  EXPECT_EQ(console.pending, "\xC4\xC4x"); // held back for a pipe
  flush(console);
  char buffer[8] = {};
  ASSERT_EQ(read(fds[0], buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "\xC4\xC4x");
  close(fds[0]);
  close(fds[1]);
}

TEST(ConsoleOutput, ImmediateUtf8ConsoleWritesAtOnce) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Console console;
  console.fd = fds[1];
  console.terminal = true;
  console.utf8 = true;
  write(console, "\xC4");
  EXPECT_TRUE(console.pending.empty());
  char buffer[8] = {};
  ASSERT_EQ(read(fds[0], buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "\u2500");
  close(fds[0]);
  close(fds[1]);
}

TEST(KeptScreen, FollowsWhatIsWrittenButNotTransientNotes) {
  Console console = memoryConsole();
  console.keepsScreen = true;
  write(console, "\x1b[2J\x1b[2;3H\x1b[1;32mab");
  writeTransient(console, "\x1b[2J\x1b[Hplain note");
  EXPECT_EQ(console.screen.cells[1][2].byte, 'a');
  EXPECT_EQ(console.screen.cells[0][0].byte, ' ');
  console.captured.clear();
  redrawScreen(console);
  EXPECT_EQ(console.captured,
            "\x1b[0m\x1b[2J\x1b[2;1H  \x1b[0;1;32mab\x1b[2;5H\x1b[0;1;32m");
  // Drawing the screen again changes nothing in it.
  ScreenBuffer before = console.screen;
  redrawScreen(console);
  EXPECT_EQ(console.screen.cells, before.cells);
}

std::string readAvailable(int fd) {
  std::string got;
  char buffer[256];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    got.append(buffer, static_cast<size_t>(n));
  return got;
}

// A terminal gets a counter's steps together with the next other text, in order and
// byte for byte; a console that is no terminal gets them as any other text.
TEST(ConsoleProgress, ATerminalGetsHeldStepsWithTheNextText) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  Console console;
  console.fd = fds[1];
  console.terminal = true;
  console.lastFlush = INT64_MAX / 2; // the interval never runs out in this test
  writeProgress(console, "\b\b0001");
  writeProgress(console, "\b\b0002");
  EXPECT_EQ(readAvailable(fds[0]), "");
  write(console, "\nDone\n");
  EXPECT_EQ(readAvailable(fds[0]), "\b\b0001\b\b0002\nDone\n");
  writeProgress(console, "\b\b0003");
  flush(console);
  EXPECT_EQ(readAvailable(fds[0]), "\b\b0003");
  // Once the interval has run out, a step goes out at once.
  console.lastFlush = 0;
  writeProgress(console, "\b\b0004");
  EXPECT_EQ(readAvailable(fds[0]), "\b\b0004");
  // Far more than the held storage: everything arrives, in order.
  console.lastFlush = INT64_MAX / 2;
  std::string many;
  for (int i = 0; i < 2000; ++i) {
    std::string step = "\b\b" + std::to_string(1000 + i);
    writeProgress(console, step);
    many += step;
  }
  flush(console);
  EXPECT_EQ(readAvailable(fds[0]), many);
  close(fds[0]);
  close(fds[1]);

  Console memory = memoryConsole();
  writeProgress(memory, "\b\b0001");
  EXPECT_EQ(memory.captured, "\b\b0001");
}

// Ctrl-C while steps are held: the terminal gets them before the handler's lines.
TEST(ConsoleProgress, AnInterruptHandsOverTheHeldSteps) {
  test::ScratchDir dir;
  std::string shown = (dir / "SHOWN").string();
  EXPECT_EXIT(
      {
        installInterruptHandler("\nInterrupted\n", 1);
        Console console;
        console.fd = ::open(shown.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        console.terminal = true;
        console.lastFlush = INT64_MAX / 2;
        writeProgress(console, "\b\b0041");
        writeProgress(console, "\b\b0042");
        raise(SIGINT);
        _exit(9);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(dir.read("SHOWN"), "\b\b0041\b\b0042");
}

} // namespace
} // namespace qb
