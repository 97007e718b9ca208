#include "platform/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace qb {
namespace {

TEST(Cp437, BoxBytesBecomeLineDrawing) {
  EXPECT_EQ(cp437TextToUtf8("\xDA\xC4\xBF"), "\u250C\u2500\u2510");
  EXPECT_EQ(cp437TextToUtf8("\xB3\xC3\xB4\xC0\xD9"), "\u2502\u251C\u2524\u2514\u2518");
  EXPECT_EQ(cp437TextToUtf8("\x1b[2Jabc"), "\x1b[2Jabc");
  EXPECT_EQ(cp437ToUtf8(0x81), "\u00FC");
  EXPECT_EQ(cp437ToUtf8('A'), "A");
}

TEST(Cp437, EveryUpperByteComesBackFromItsCharacter) {
  for (int byte = 0x80; byte <= 0xFF; ++byte)
    EXPECT_EQ(cp437ByteOf(cp437ToUtf8(static_cast<unsigned char>(byte))), byte) << byte;
  EXPECT_EQ(cp437ByteOf("\u00FC"), 0x81);
  for (std::string_view none : {"\u20AC", "\u0142", "a", "", "\xc3"})
    EXPECT_EQ(cp437ByteOf(none), std::nullopt) << none;
}

TEST(Cp437, OtherTerminalsGetOneAsciiColumnPerByte) {
  EXPECT_EQ(cp437TextToAscii("\xDA\xC4\xC4\xBF\xB3\xC3\xB4\xC0\xD9"), "+--+|++++");
  EXPECT_EQ(cp437TextToAscii("\xC9\xCD\xBB\xBA"), "+-+|");
  EXPECT_EQ(cp437TextToAscii("\x1b[2Jabc\x81\xFF"), "\x1b[2Jabc??");
}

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

} // namespace
} // namespace qb
