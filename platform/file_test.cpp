#include "platform/file.h"

#include <gtest/gtest.h>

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
  for (OpenMode mode :
       {OpenMode::read, OpenMode::readWrite, OpenMode::append, OpenMode::createReplace}) {
    SCOPED_TRACE(static_cast<int>(mode));
    EXPECT_EXIT(
        {
          alarm(5);
          _exit(File::open(fifo, mode) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

} // namespace
} // namespace qb
