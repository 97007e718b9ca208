#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>

#include "platform/console.h"

namespace qb {
namespace {

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST(ResizeWatch, EachChangeOfTheWindowMakesItsDescriptorReadable) {
  std::optional<ResizeWatch> watch = ResizeWatch::start();
  ASSERT_TRUE(watch);
  EXPECT_FALSE(readable(watch->fd()));
  raise(SIGWINCH);
  raise(SIGWINCH);
  EXPECT_TRUE(readable(watch->fd()));
  drainResizes(watch->fd());
  EXPECT_FALSE(readable(watch->fd()));
  // One at a time: a second watch is refused while the first lives.
  EXPECT_FALSE(ResizeWatch::start());
  watch.reset();
  // Once it has ended the signal is ignored again, as by default.
  raise(SIGWINCH);
  EXPECT_TRUE(ResizeWatch::start());
}

TEST(AlternateScreen, NoneWithoutATerminal) {
  Console console = memoryConsole();
  console.terminal = true; // a memory console is never the terminal itself
  EXPECT_FALSE(AlternateScreen::enter(console));
  Console pipe = memoryConsole();
  pipe.sink = ConsoleSink::descriptor;
  EXPECT_FALSE(AlternateScreen::enter(pipe));
}

} // namespace
} // namespace qb
