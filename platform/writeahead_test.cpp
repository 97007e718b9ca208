#include "platform/writeahead.h"

#include <gtest/gtest.h>

#include "tests/support/testsupport.h"

namespace qb {
namespace {

// Changes in several directories of one file system take one sync; the list is empty
// again once it ran.
TEST(WriteAhead, SyncsWhatWasAnnouncedOnce) {
  test::ScratchDir dir;
  dir.write("a/1.msg", "one");
  dir.write("b/2.msg", "two");
  WriteAhead pending;
  EXPECT_TRUE(pending.empty());
  EXPECT_TRUE(pending.aboutToChange((dir / "a/1.msg").string(), "a/1.msg"));
  EXPECT_TRUE(pending.aboutToChange((dir / "a/1.msg").string(), "a/1.msg"));
  EXPECT_TRUE(pending.aboutToChange((dir / "b/2.msg").string(), "b/2.msg"));
  EXPECT_FALSE(pending.empty());
  EXPECT_EQ(pending.syncAll(), std::nullopt);
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(pending.syncAll(), std::nullopt);
}

// A change whose file system cannot be reached is refused before it is made, with the
// file and the reason.
TEST(WriteAhead, RefusesAChangeItCouldNotSync) {
  test::ScratchDir dir;
  WriteAhead pending;
  std::string path = (dir / "gone/1.msg").string();
  Status announced = pending.aboutToChange(path, "GONE\\1.MSG");
  ASSERT_FALSE(announced);
  EXPECT_EQ(announced.error().path, path);
  EXPECT_TRUE(announced.error().missing());
  EXPECT_TRUE(pending.empty());
}

} // namespace
} // namespace qb
