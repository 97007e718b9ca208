#include "records/logonrecord.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

TEST(CallerName, FromTheThirdCharacterUpToTheTab) {
  struct Case {
    std::string_view dat;
    std::string_view name;
  } cases[] = {
      {"xyJohn Smith\tmore text\r\n", "John Smith"},
      {"  John Smith\t", "John Smith"},
      {"12JOHN SMITH\t1\r\nsecond line\t", "JOHN SMITH"},
      {"xyJohn Smith\r\n", "John Smith"}, // no TAB: up to the line end
      {"x\tJohn", ""},                    // TAB among the first two characters
      {"xy\tJohn", ""},
      {"", ""},
      {"xyFirst\nxySecond\t", "First"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(callerNameOf(c.dat), c.name) << c.dat;
  // Only 79 characters of the line count.
  std::string longLine = "xy" + std::string(100, 'n') + "\t";
  EXPECT_EQ(callerNameOf(longLine), std::string(77, 'n'));
}

} // namespace
} // namespace qb
