/*
 * Checks which names in a message directory count towards its range and what number each gives.
 * Each test writes files into a scratch directory, then asks findMessageRange with a board text,
 * whose last separator parts the directory from the prefix the names must begin with.
 */
#include "board/msgrange.h"

#include <gtest/gtest.h>

#include "platform/boardfiles.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

// The hidden .55.msg and the directory 40.msg would raise the highest number if they counted; 12
// shows that they do not.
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

// readme.msg starts with no digit and counts as 0, which pulls the lowest number below 3.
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

TEST(FindMessageRange, NamesOutsideThePlainNumberFormCountByTheirDigits) {
  test::ScratchDir dir(true);
  dir.write("m/40.msg", "");
  dir.write("m/0012.MSG", "");  // leading zeros: 12
  dir.write("m/65537.msg", ""); // wraps to 1
  BoardFiles files;
  EXPECT_EQ(findMessageRange(files, "m\\"), (MessageRange{1, 40}));
  // The number counts as 12, but a lookup by name still compares names: 0012.msg matches in any
  // letter case, 12.msg does not.
  EXPECT_EQ(findExisting(files, "m\\0012.msg"), "m/0012.MSG");
  EXPECT_EQ(findExisting(files, "m\\12.msg"), std::nullopt);
}

// With the prefix 1, the names 1, 12 and 130 stay while 2 and 31 drop out, so the range runs from
// 1 to 130.
TEST(FindMessageRange, ADigitPrefixKeepsTheNamesThatBeginWithIt) {
  test::ScratchDir dir(true);
  for (const char* name : {"1.msg", "12.MSG", "130.msg", "2.msg", "31.msg"})
    dir.write(std::string("m/") + name, "");
  BoardFiles files;
  // "m\1" + "*.msg": the names of m that begin with 1.
  EXPECT_EQ(findMessageRange(files, "m\\1"), (MessageRange{1, 130}));
}

} // namespace
} // namespace qb
