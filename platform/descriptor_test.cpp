#include "platform/descriptor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace qb {
namespace {

TEST(WriteAll, WritesMoreThanAPipeHoldsAtOnce) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  Descriptor readEnd(ends[0]);
  Descriptor writeEnd(ends[1]);
  std::string bytes(1 << 20, 'x');
  bytes.back() = 'y';
  std::string got;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(readEnd.fd, buffer, sizeof buffer)) > 0)
      got.append(buffer, static_cast<size_t>(n));
  });
  EXPECT_TRUE(writeAll(writeEnd.fd, bytes));
  writeEnd.reset();
  reader.join();
  EXPECT_TRUE(got == bytes);
}

TEST(WriteAll, AReaderThatHasGoneIsAFailure) {
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  Descriptor writeEnd(ends[1]);
  ::close(ends[0]);
  EXPECT_FALSE(writeAll(writeEnd.fd, "text"));
  EXPECT_TRUE(writeAll(writeEnd.fd, "")); // nothing to write is no failure
  sigaction(SIGPIPE, &previous, nullptr);
}

TEST(Descriptor, ClosesWhenItEndsAndMovesOwnership) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    Descriptor a(ends[0]);
    Descriptor b(std::move(a));
    // The moved-from state is what is checked here.
    EXPECT_EQ(a.fd, -1); // NOLINT(bugprone-use-after-move)
    Descriptor c;
    c = std::move(b);
    EXPECT_EQ(c.fd, ends[0]);
    EXPECT_NE(fcntl(ends[0], F_GETFD), -1);
  }
  EXPECT_EQ(fcntl(ends[0], F_GETFD), -1);
  ::close(ends[1]);
}

} // namespace
} // namespace qb
