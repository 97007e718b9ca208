#include "platform/writeahead.h"

#include <gtest/gtest.h>

#include <cerrno>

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
  EXPECT_EQ(pending.aboutToChange((dir / "a/1.msg").string(), "a/1.msg"), std::nullopt);
  EXPECT_EQ(pending.aboutToChange((dir / "a/1.msg").string(), "a/1.msg"), std::nullopt);
  EXPECT_EQ(pending.aboutToChange((dir / "b/2.msg").string(), "b/2.msg"), std::nullopt);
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
  auto failure = pending.aboutToChange(path, "GONE\\1.MSG");

  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->name, "GONE\\1.MSG");
  EXPECT_EQ(failure->hostPath, path);
  EXPECT_EQ(failure->error, ENOENT);
  EXPECT_TRUE(pending.empty());
}

} // namespace
} // namespace qb
