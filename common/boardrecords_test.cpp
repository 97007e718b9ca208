#include "common/boardrecords.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

Bytes sampleHeaderBytes() {
  Bytes b(MessageHeader::kSize, 0);
  auto put = [&](size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), b.begin() + static_cast<long>(at));
  };
  put(0, "Fred Flint");
  put(36, "John Smith");
  b[36 + 11] = 'X'; // a byte after the NUL, kept on rewrite
  put(72, "Hello");
  put(144, "01 Jan 90  12:00:00");
  b[164] = 0x03;                // timesRead 3
  b[166] = 0x05;                // destNode 5
  b[168] = 0xFF, b[169] = 0xFF; // origNode -1
  b[170] = 0x10;                // cost 16
  b[172] = 0x41, b[173] = 0x01; // origNet 321
  b[174] = 0x42, b[175] = 0x01; // destNet 322
  b[176] = 0xAA, b[183] = 0xBB; // reserved
  b[184] = 0x07;                // replyTo 7
  b[186] = 0x05, b[187] = 0x05; // attribute 0x0505
  b[188] = 0x09;                // nextReply 9
  return b;
}

TEST(MessageHeaderCodec, DecodesEveryFieldAndEncodesTheSameBytes) {
  Bytes bytes = sampleHeaderBytes();
  MessageHeader h = decodeMessageHeader(bytes);
  EXPECT_EQ(h.fromName.text(), "Fred Flint");
  EXPECT_EQ(h.toName.text(), "John Smith");
  EXPECT_EQ(h.subject.text(), "Hello");
  EXPECT_EQ(h.dateText.text(), "01 Jan 90  12:00:00");
  EXPECT_EQ(h.timesRead, 3);
  EXPECT_EQ(h.destNode, 5);
  EXPECT_EQ(h.origNode, -1);
  EXPECT_EQ(h.cost, 16);
  EXPECT_EQ(h.origNet, 321);
  EXPECT_EQ(h.destNet, 322);
  EXPECT_EQ(h.reserved[0], 0xAA);
  EXPECT_EQ(h.reserved[7], 0xBB);
  EXPECT_EQ(h.replyTo, 7);
  EXPECT_EQ(h.attribute, 0x0505);
  EXPECT_EQ(h.nextReply, 9);
  auto again = encodeMessageHeader(h);
  EXPECT_EQ(Bytes(again.begin(), again.end()), bytes);
}

TEST(MessageHeaderCodec, ShortInputReadsMissingBytesAsZero) {
  Bytes bytes = sampleHeaderBytes();
  bytes.resize(100);
  MessageHeader h = decodeMessageHeader(bytes);
  EXPECT_EQ(h.toName.text(), "John Smith");
  EXPECT_EQ(h.attribute, 0);
  EXPECT_TRUE(h.dateText.empty());
}

TEST(MessageHeaderCodec, NewShorterNameKeepsTheOldTail) {
  MessageHeader h = decodeMessageHeader(sampleHeaderBytes());
  h.toName.set("Al");
  auto b = encodeMessageHeader(h);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 36, 12),
            std::string("Al\0n Smith\0X", 12));
}

TEST(FixedTextField, FieldWithoutNulReadsBoundedToItsWidth) {
  FixedText<36> name;
  name.bytes.fill('a');
  EXPECT_EQ(name.text().size(), 35u);
  name.set(std::string(50, 'b'));
  EXPECT_EQ(name.text(), std::string(35, 'b'));
  EXPECT_EQ(name.bytes[35], 0);
}

TEST(BoardAreaRecordCodec, PathTypeAndBoundedText) {
  Bytes b = encodeBoardAreaRecord("C:\\MSGS\\1\\", kAreaEcho | kAreaMatrix);
  ASSERT_EQ(b.size(), 212u);
  BoardAreaRecord r = decodeBoardAreaRecord(b);
  EXPECT_EQ(r.msgPath, "C:\\MSGS\\1\\");
  EXPECT_EQ(r.areaType, 0x21);
  // A path without a NUL stops at the type field; a short file reads zero.
  Bytes full(212, 'x');
  EXPECT_EQ(decodeBoardAreaRecord(full).msgPath.size(), 200u);
  EXPECT_EQ(decodeBoardAreaRecord(Bytes(10, 'y')).msgPath, "yyyyyy");
  EXPECT_EQ(decodeBoardAreaRecord(Bytes(10, 'y')).areaType, 0);
}

TEST(MailSysRecordCodec, RoundTripsAndReadsShortFiles) {
  MailSysRecord r{17, "C:\\MATRIX\\", 321};
  Bytes b = encodeMailSysRecord(r);
  ASSERT_EQ(b.size(), 174u);
  EXPECT_EQ(b[0], 17);
  EXPECT_EQ(b[8], 'C');
  EXPECT_EQ(b[168], 0x41);
  EXPECT_EQ(b[169], 0x01);
  MailSysRecord back = decodeMailSysRecord(b);
  EXPECT_EQ(back.ownNode, 17);
  EXPECT_EQ(back.netmailPath, "C:\\MATRIX\\");
  EXPECT_EQ(back.ownNet, 321);
  b.resize(20);
  EXPECT_EQ(decodeMailSysRecord(b).ownNet, 0);
}

TEST(BoardFileNames, AreaDefinitionsAndMessageFiles) {
  EXPECT_EQ(areaDefinitionName(0), "SYSTEM.BBS");
  EXPECT_EQ(areaDefinitionName(5), "SYSTEM5.BBS");
  EXPECT_EQ(areaDefinitionName(10), "SYSTEM10.BBS");
  EXPECT_EQ(messageFileName("C:\\MSGS\\", 7), "C:\\MSGS\\7.msg");
  EXPECT_EQ(messageFileName("C:\\MSGS", 7), "C:\\MSGS7.msg");
}

} // namespace
} // namespace qb
