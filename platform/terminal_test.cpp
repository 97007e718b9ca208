#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <unistd.h>

#include "platform/console.h"

namespace qb {
namespace {

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST(ResizeWatch, EachChangeOfTheWindowMakesItsDescriptorReadable) {
  {
    Result<ResizeWatch> watch = ResizeWatch::start();
    ASSERT_TRUE(watch);
    EXPECT_FALSE(readable(watch->fd()));
    raise(SIGWINCH);
    raise(SIGWINCH);
    EXPECT_TRUE(readable(watch->fd()));
    drainResizes(watch->fd());
    EXPECT_FALSE(readable(watch->fd()));
    // One at a time: a second watch is refused while the first lives.
    Result<ResizeWatch> second = ResizeWatch::start();
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().is(std::errc::device_or_resource_busy));
  }
  // Once it has ended the signal is ignored again, as by default.
  raise(SIGWINCH);
  EXPECT_TRUE(ResizeWatch::start());
}

// A pipe has no keyboard mode and no window: both fail with the system's reason.
TEST(Terminal, APipeIsNoTerminal) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  Descriptor readEnd(ends[0]);
  Descriptor writeEnd(ends[1]);
  Result<RawTerminal> raw = RawTerminal::enter(readEnd.fd);
  ASSERT_FALSE(raw);
  EXPECT_TRUE(raw.error().is(std::errc::inappropriate_io_control_operation));
  Result<TerminalSize> size = terminalSize(writeEnd.fd);
  ASSERT_FALSE(size);
  EXPECT_TRUE(size.error().is(std::errc::inappropriate_io_control_operation));
}

TEST(AlternateScreen, NoneWithoutATerminal) {
  Console console = memoryConsole();
  console.terminal = true; // a memory console is never the terminal itself
  EXPECT_FALSE(AlternateScreen::enter(console));
  Console pipe = memoryConsole();
  pipe.sink = ConsoleSink::descriptor;
  Result<AlternateScreen> none = AlternateScreen::enter(pipe);
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().is(std::errc::inappropriate_io_control_operation));
}

} // namespace
} // namespace qb
