#include "platform/replacement.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/testsupport.h"

namespace qb {
namespace {

TEST(Replacement, CommitReplacesWholeAndLeavesNoTemporary) {
  test::ScratchDir dir(true);
  dir.write("T.CTL", "old content");
  {
    auto r = Replacement::begin("T.CTL");
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->write(test::asBytes("new")));
    EXPECT_EQ(dir.read("T.CTL"), "old content"); // untouched until the commit
    ASSERT_TRUE(r->commit());
  }
  EXPECT_EQ(dir.read("T.CTL"), "new");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"T.CTL"});
}

TEST(Replacement, AbandonedReplacementKeepsTheOldFile) {
  test::ScratchDir dir(true);
  dir.write("T.CTL", "old");
  {
    auto r = Replacement::begin("T.CTL");
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->write(test::asBytes("partial")));
  }
  EXPECT_EQ(dir.read("T.CTL"), "old");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"T.CTL"});
}

TEST(Replacement, ATemporaryNameLeftByAKilledRunIsPassedOver) {
  test::ScratchDir dir(true);
  std::string stale = ".quillbox-" + std::to_string(getpid()) + "-0";
  dir.write(stale, "left behind");
  {
    auto r = Replacement::begin("T.CTL");
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->write(test::asBytes("new")));
    ASSERT_TRUE(r->commit());
  }
  EXPECT_EQ(dir.read("T.CTL"), "new");
  EXPECT_EQ(dir.read(stale), "left behind");
}

TEST(Replacement, MissingDirectoryCannotBegin) {
  test::ScratchDir dir(true);
  EXPECT_FALSE(Replacement::begin("nowhere/T.CTL"));
}

} // namespace
} // namespace qb
