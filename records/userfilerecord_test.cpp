#include "records/userfilerecord.h"

#include <gtest/gtest.h>

#include <string>

namespace qb {
namespace {

TEST(UserFileRecordCodec, TheNameAndZerosBehindIt) {
  std::string b(180, '\x5a');
  b.replace(0, 11, std::string("John Smith\0", 11));
  EXPECT_EQ(decodeUserFileRecord(asBytes(b)).userName.text(), "John Smith");
  EXPECT_EQ(decodeUserFileRecord(asBytes(b).first(4)).userName.text(), "John");

  UserFileRecord record;
  record.userName.set("Ann");
  auto out = encodeUserFileRecord(record);
  EXPECT_EQ(std::string(out.begin(), out.end()), "Ann" + std::string(177, '\0'));
}

} // namespace
} // namespace qb
