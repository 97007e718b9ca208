#include "records/names.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

int sign(int value) {
  return (value > 0) - (value < 0);
}

TEST(CompareNames, FoldsOnlyAsciiLettersAndComparesUnsigned) {
  struct Case {
    std::string_view a, b;
    int expected;
  } cases[] = {
      {"John Smith", "JOHN SMITH", 0},
      {"john smith", "John Smith", 0},
      {"Abc", "abd", -1},
      {"abc", "ab", 1}, // the name that ends first is the smaller
      {"", "", 0},
      {"", "a", -1},
      {"[", "a", -1},      // '[' is 0x5B, not folded: below 'a'
      {"Z", "[", 1},       // 'Z' folds to 'z' (0x7A), above '['
      {"\x8e", "\x84", 1}, // code page 437 letters are not folded
      {"\xff", "a", 1},    // bytes compare unsigned
  };
  for (const Case& c : cases)
    EXPECT_EQ(sign(compareNames(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
}

TEST(ReadDecimal, SkipsBlanksTakesSignAndWraps) {
  struct Case {
    std::string_view text;
    int16_t expected;
  } cases[] = {
      {"42", 42},        {"  \t 7x", 7}, {"+12", 12},  {"-5", -5},
      {"", 0},           {"abc", 0},     {"- 5", 0},   {"32767", 32767},
      {"32768", -32768}, {"65536", 0},   {"65537", 1}, {"2 3", 2},
      {"123\r\n", 123},  {"--1", 0},     {"0045", 45}, {"-32769", 32767},
  };
  for (const Case& c : cases)
    EXPECT_EQ(readDecimal(c.text), c.expected) << "'" << c.text << "'";
}

} // namespace
} // namespace qb
