#include "platform/numberedfile.h"

#include <gtest/gtest.h>

#include "platform/boardfiles.h"
#include "records/bytes.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

std::string netName(uint32_t n) {
  return "NET\\" + std::to_string(n) + ".msg";
}

// The first free number is taken, whatever letter case holds the numbers in its way,
// and no file is ever written over.
TEST(NumberedFile, TakesTheFirstNumberThatNoFileHoldsInAnyCase) {
  struct Case {
    const char* what;
    std::vector<const char*> present;
    std::vector<const char*> afterListing; // appear once the directory was read
    uint32_t number;
  } cases[] = {
      {"free", {"1.msg"}, {}, 2},
      {"taken, same case", {"1.msg", "2.msg"}, {}, 3},
      {"taken, upper case", {"1.msg", "2.MSG", "3.Msg"}, {}, 4},
      {"appears in upper case meanwhile", {"1.msg"}, {"2.MSG"}, 3},
      {"appears in lower case meanwhile", {"1.MSG"}, {"2.msg"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir(true);
    for (const char* name : c.present)
      dir.write(std::string("NET/") + name, "present");
    BoardFiles files;
    readDirectory(files, "NET");
    for (const char* name : c.afterListing)
      dir.write(std::string("NET/") + name, "present");
    auto made = createNumberedFile(files, asBytes("the copy"), 2, 65535, netName);
    ASSERT_TRUE(made) << made.error().text();
    EXPECT_EQ(made->number, c.number);
    EXPECT_EQ(dir.read("NET/" + std::to_string(c.number) + ".msg"), "the copy");
    for (const std::string& name : dir.list("NET")) {
      if (name != std::to_string(c.number) + ".msg") {
        EXPECT_EQ(dir.read("NET/" + name), "present") << name;
      }
    }
    EXPECT_EQ(dir.list("NET").size(), c.present.size() + c.afterListing.size() + 1);
  }
}

TEST(NumberedFile, FailuresCreateNothing) {
  test::ScratchDir dir(true);
  dir.write("NET/65535.msg", "last");
  BoardFiles files;
  auto full = createNumberedFile(files, asBytes("x"), 65535, 65535, netName);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().code, EEXIST);
  auto none = createNumberedFile(files, asBytes("x"), 65536, 65535, netName);
  EXPECT_FALSE(none);
  auto nowhere = createNumberedFile(files, asBytes("x"), 1, 9, [](uint32_t n) {
    return "GONE\\" + std::to_string(n) + ".msg";
  });
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().code, ENOENT);
  EXPECT_EQ(dir.list("NET"), std::vector<std::string>{"65535.msg"});
  EXPECT_EQ(dir.list(), std::vector<std::string>{"NET"});
}

} // namespace
} // namespace qb
