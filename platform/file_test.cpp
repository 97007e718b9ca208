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

// A short read alone cannot tell a failure from the end of the file; the result can.
TEST(FileRead, AFailureIsToldFromTheEnd) {
  test::ScratchDir dir;
  dir.write("plain", "abc");
  auto plain = File::open((dir.path() / "plain").string(), OpenMode::read);
  ASSERT_TRUE(plain);
  std::array<uint8_t, 8> buffer{};
  auto first = plain->read(buffer);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, 3u);
  auto end = plain->read(buffer);
  ASSERT_TRUE(end);
  EXPECT_EQ(*end, 0u);

  auto failing = File::open("/proc/self/mem", OpenMode::read); // unmapped at offset 0
  ASSERT_TRUE(failing);
  auto failed = failing->read(buffer);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, EIO);
  EXPECT_EQ(failed.error().path, "/proc/self/mem");
}

// The rest of a file is appended from where it is read, and a failure on the way says
// so: it is never a shorter file.
TEST(FileRead, TheRestOfAFileOrItsFailure) {
  test::ScratchDir dir;
  dir.write("plain", "abcdef");
  auto plain = File::open((dir.path() / "plain").string(), OpenMode::read);
  ASSERT_TRUE(plain);
  std::array<uint8_t, 2> head{};
  auto got = plain->read(head);
  ASSERT_TRUE(got);
  ASSERT_EQ(*got, 2u);
  std::string text = "kept:";
  EXPECT_TRUE(plain->readRest(text));
  EXPECT_EQ(text, "kept:cdef");

  auto failing = File::open("/proc/self/mem", OpenMode::read);
  ASSERT_TRUE(failing);
  std::vector<uint8_t> bytes{1};
  Status rest = failing->readRest(bytes);
  ASSERT_FALSE(rest);
  EXPECT_EQ(rest.error().code, EIO);
  EXPECT_EQ(bytes, std::vector<uint8_t>{1});
}

} // namespace
} // namespace qb
