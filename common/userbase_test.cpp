#include "common/userbase.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

TEST(UserBaseCodec, HeaderRecordAndEntryBytes) {
  UserBaseHeader h;
  h.signature = newUserBaseSignature();
  h.generalCount = 2;
  h.userCount = 0x0102;
  Bytes b = encodeUserBaseHeader(h);
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 17),
            std::string("Quillbox 2.06!\n\x1a\0", 17));
  EXPECT_EQ(b[40], 2);
  EXPECT_EQ(b[42], 2);
  EXPECT_EQ(b[43], 1);
  UserBaseHeader back = decodeUserBaseHeader(b);
  EXPECT_EQ(back.userCount, 0x0102);
  EXPECT_EQ(back.signature, h.signature);

  UserMailRecord r;
  r.name.set("John Smith");
  r.entryCount = 3;
  Bytes rb = encodeUserMailRecord(r);
  ASSERT_EQ(rb.size(), 42u);
  EXPECT_EQ(rb[40], 3);
  EXPECT_EQ(decodeUserMailRecord(rb).name.text(), "John Smith");

  Bytes eb = encodeMailEntry({-1, 40000, 5});
  EXPECT_EQ(eb, (Bytes{0xFF, 0xFF, 0x40, 0x9C, 0x05, 0x00}));
  EXPECT_EQ(decodeMailEntry(eb), (MailEntry{-1, 40000, 5}));
}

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
