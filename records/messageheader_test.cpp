/*
 * Checks the message header codec on one hand-built record, and the functions that turn message
 * numbers into file names and back. The codec tests share the sample bytes: one decodes and
 * encodes them unchanged, one cuts them short, and one changes a name between decoding and
 * encoding. The file name tests run through tables of cases and need no sample.
 */
#include "records/messageheader.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace qb {
namespace {

Bytes sampleHeaderBytes() {
  Bytes b(MessageHeader::kSize, 0);
  // Copies a text without a NUL; the zeros that already fill the record end it.
  auto put = [&](size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), b.begin() + static_cast<long>(at));
  };
  put(0, "Fred Flint");
  put(36, "John Smith");
  b[36 + 11] = 'X'; // a byte after the NUL, kept on rewrite
  put(72, "Hello");
  put(144, "01 Jan 90  12:00:00");
  // Numbers stand low byte first: 0x41 at 172 and 0x01 at 173 make 0x0141, which is 321.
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
  // The whole record is compared, so the X behind the addressee's NUL and the reserved bytes must
  // come back as well.
  auto again = encodeMessageHeader(h);
  EXPECT_EQ(Bytes(again.begin(), again.end()), bytes);
}

TEST(MessageHeaderCodec, ShortInputReadsMissingBytesAsZero) {
  Bytes bytes = sampleHeaderBytes();
  // The cut falls inside the subject, behind the addressee, so the date at 144 and the attribute
  // at 186 have no byte left.
  bytes.resize(100);
  MessageHeader h = decodeMessageHeader(bytes);
  EXPECT_EQ(h.toName.text(), "John Smith");
  EXPECT_EQ(h.attribute, 0);
  EXPECT_TRUE(h.dateText.empty());
  // Cut inside a word: the byte the file holds counts, the missing one is zero.
  bytes = sampleHeaderBytes();
  bytes.resize(187);
  h = decodeMessageHeader(bytes);
  EXPECT_EQ(h.replyTo, 7);
  EXPECT_EQ(h.attribute, 0x0005);
  EXPECT_EQ(h.nextReply, 0);
}

TEST(MessageHeaderCodec, NewShorterNameKeepsTheOldTail) {
  MessageHeader h = decodeMessageHeader(sampleHeaderBytes());
  h.toName.set("Al");
  auto b = encodeMessageHeader(h);
  // "Al" and its NUL replace J, o and h. The length 12 is given because the expected text holds
  // NULs, where a plain literal would end.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 36, 12),
            std::string("Al\0n Smith\0X", 12));
}

TEST(MessageFileNames, NumberAfterTheDirectoryText) {
  EXPECT_EQ(messageFileName("C:\\MSGS\\", 7), "C:\\MSGS\\7.msg");
  // No separator is put in: the directory text has to bring its own backslash.
  EXPECT_EQ(messageFileName("C:\\MSGS", 7), "C:\\MSGS7.msg");
  // The storage of the last name serves the next, whatever directory each names.
  std::string name;
  for (auto [dir, number, expected] :
       {std::tuple{"MSGS\\10\\", 65535L, "MSGS\\10\\65535.msg"},
        {"MSGS\\1", 2L, "MSGS\\12.msg"},
        {"MSGS\\1", 123456789012L, "MSGS\\1123456789012.msg"},
        {"NET\\", -1L, "NET\\-1.msg"},
        {"", 7L, "7.msg"}}) {
    setMessageFileName(name, dir, number);
    EXPECT_EQ(name, expected);
  }
}

TEST(MessageFileNames, NumberFromTheDigitsAtTheStart) {
  struct Case {
    std::string_view name;
    uint16_t number;
  } cases[] = {
      {"12.msg", 12},   {"0012.MSG", 12}, {"notes.msg", 0},
      {"65537.msg", 1}, {"7a.msg", 7},    {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(messageNumberOf(c.name), c.number) << c.name;
}

} // namespace
} // namespace qb
