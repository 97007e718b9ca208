#include "common/msgrange.h"

#include <gtest/gtest.h>

#include "platform/boardfiles.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

TEST(FindMessageRange, LowestAndHighestInAnyCase) {
  test::ScratchDir dir(true);
  dir.write("msgs/3.MSG", "");
  dir.write("msgs/12.msg", "");
  dir.write("msgs/7.Msg", "");
  dir.write("msgs/9.txt", "");
  dir.write("msgs/40.msg/inner", ""); // a directory is no message
  dir.write("msgs/.55.msg", "");      // nor is a hidden file
  BoardFiles files;
  EXPECT_EQ(findMessageRange(files, "MSGS\\"), (MessageRange{3, 12}));
  EXPECT_EQ(findMessageRange(files, "msgs/"), (MessageRange{3, 12}));
}

TEST(FindMessageRange, NonNumericNamesCountAsZero) {
  test::ScratchDir dir(true);
  dir.write("a/3.msg", "");
  dir.write("a/4.msg", "");
  dir.write("a/readme.msg", "");
  BoardFiles files;
  EXPECT_EQ(findMessageRange(files, "a\\"), (MessageRange{0, 4}));
}

TEST(FindMessageRange, MissingOrEmptyDirectoryGivesZero) {
  test::ScratchDir dir(true);
  dir.write("empty/x.txt", "");
  BoardFiles files;
  EXPECT_EQ(findMessageRange(files, "missing\\"), (MessageRange{}));
  EXPECT_EQ(findMessageRange(files, "empty\\"), (MessageRange{}));
}

TEST(FindMessageRange, TextWithoutSeparatorSearchesItsParent) {
  test::ScratchDir dir(true);
  dir.write("msgs/1.msg", "");
  dir.write("msgs5.msg", "");
  dir.write("other8.msg", "");
  BoardFiles files;
  // "msgs" + "*.msg" finds msgs5.msg, whose name begins with no digit.
  EXPECT_EQ(findMessageRange(files, "msgs"), (MessageRange{0, 0}));
}

} // namespace
} // namespace qb
