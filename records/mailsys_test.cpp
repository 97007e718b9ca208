/*
 * Decodes and encodes hand-built records to pin down the offsets, the byte order, the sign of the
 * numbers and what a short buffer gives.
 */
#include "records/mailsys.h"

#include <gtest/gtest.h>

#include <string>

namespace qb {
namespace {

TEST(MailSysRecordCodec, FieldsAtTheirOffsets) {
  std::string b(174, '\x5a'); // bytes the system ignores
  b[0] = 17, b[1] = 0;        // own node 17
  b.replace(8, 11, std::string("C:\\MATRIX\\\0", 11));
  // Low byte first: 0x41 + 0x01 * 256 = 65 + 256 = 321.
  b[168] = 0x41, b[169] = 0x01; // own net 321
  MailSysRecord r = decodeMailSysRecord(asBytes(b));
  EXPECT_EQ(r.ownNode, 17);
  EXPECT_EQ(r.netmailPath, "C:\\MATRIX\\");
  EXPECT_EQ(r.ownNet, 321);

  // The 0x5a filler must not come back from encoding.
  std::string expected(174, '\0');
  expected[0] = 17;
  expected.replace(8, 10, "C:\\MATRIX\\");
  expected[168] = 0x41, expected[169] = 0x01;
  auto again = encodeMailSysRecord(r);
  EXPECT_EQ(std::string(again.begin(), again.end()), expected);
}

TEST(MailSysRecordCodec, NegativeNumbersAndShortFiles) {
  std::string b(174, '\0');
  b[0] = '\xff', b[1] = '\xff';
  b[168] = '\xfe', b[169] = '\xff';
  MailSysRecord r = decodeMailSysRecord(asBytes(b));
  EXPECT_EQ(r.ownNode, -1);
  EXPECT_EQ(r.ownNet, -2);
  // These 20 bytes end inside the path, which starts at 8 and so gets 12 characters.
  Bytes cut(20, 'm');
  r = decodeMailSysRecord(cut);
  EXPECT_EQ(r.netmailPath, std::string(12, 'm'));
  EXPECT_EQ(r.ownNet, 0);
  EXPECT_EQ(decodeMailSysRecord(Bytes(174, 'q')).netmailPath, std::string(160, 'q'));
}

} // namespace
} // namespace qb
