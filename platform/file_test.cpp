#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/testsupport.h"

namespace qb {
namespace {

// A FIFO where a board file should be is no file to read: every mode refuses it at
// once instead of waiting for the other end (the alarm ends a run that waits).
TEST(FileOpen, AFifoIsRefusedWithoutWaiting) {
  test::ScratchDir dir;
  std::string fifo = (dir.path() / "QUILLBOX.DAT").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (OpenMode mode : {OpenMode::read, OpenMode::readWrite}) {
    SCOPED_TRACE(static_cast<int>(mode));
    EXPECT_EXIT(
        {
          alarm(5);
          _exit(File::open(fifo, mode) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// A short read alone cannot tell a failure from the end of the file; readError can.
TEST(FileRead, AFailureIsToldFromTheEnd) {
  test::ScratchDir dir;
  dir.write("plain", "abc");
  auto plain = File::open((dir.path() / "plain").string(), OpenMode::read);
  ASSERT_TRUE(plain);
  std::array<uint8_t, 8> buffer{};
  EXPECT_EQ(plain->read(buffer), 3u);
  EXPECT_EQ(plain->read(buffer), 0u);
  EXPECT_EQ(plain->readError(), 0);

  auto failing = File::open("/proc/self/mem", OpenMode::read); // unmapped at offset 0
  ASSERT_TRUE(failing);
  EXPECT_EQ(failing->read(buffer), 0u);
  EXPECT_EQ(failing->readError(), EIO);
}

// The rest of a file is appended from where it is read, and a failure on the way says
// so: it is never a shorter file.
TEST(FileRead, TheRestOfAFileOrItsFailure) {
  test::ScratchDir dir;
  dir.write("plain", "abcdef");
  auto plain = File::open((dir.path() / "plain").string(), OpenMode::read);
  ASSERT_TRUE(plain);
  std::array<uint8_t, 2> head{};
  ASSERT_EQ(plain->read(head), 2u);
  std::string text = "kept:";
  EXPECT_TRUE(plain->readRest(text));
  EXPECT_EQ(text, "kept:cdef");

  auto failing = File::open("/proc/self/mem", OpenMode::read);
  ASSERT_TRUE(failing);
  std::vector<uint8_t> bytes{1};
  EXPECT_FALSE(failing->readRest(bytes));
  EXPECT_EQ(failing->readError(), EIO);
  EXPECT_EQ(bytes, std::vector<uint8_t>{1});
}

} // namespace
} // namespace qb
