#include "records/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace qb {
namespace {

constexpr size_t kFar = std::numeric_limits<size_t>::max();

TEST(ByteReads, LittleEndianSignedAndUnsigned) {
  const uint8_t b[] = {0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56,
                       0x34, 0x12, 0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(readU8(b, 1), 0x12);
  EXPECT_EQ(readLe16(b, 0), 0x1234);
  EXPECT_EQ(readLe16(b, 2), 0xFFFE);
  EXPECT_EQ(readLe16s(b, 2), -2);
  EXPECT_EQ(readLe16s(b, 0), 0x1234);
  EXPECT_EQ(readLe32(b, 4), 0x12345678u);
  EXPECT_EQ(readLe32(b, 8), 0x80000000u);
  EXPECT_EQ(readLe32s(b, 8), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(readLe32s(b, 0), static_cast<int32_t>(0xFFFE1234));
}

TEST(ByteReads, BytesPastTheEndReadAsZero) {
  const uint8_t b[] = {0x11, 0x22, 0x33};
  struct Case {
    const char* what;
    uint32_t value;
    uint32_t expected;
  } cases[] = {
      {"u8 at the last byte", readU8(b, 2), 0x33},
      {"u8 past the end", readU8(b, 3), 0},
      {"le16 straddling the end", readLe16(b, 2), 0x0033},
      {"le16 past the end", readLe16(b, 3), 0},
      {"le32 straddling the end", readLe32(b, 0), 0x00332211},
      {"le32 one byte in", readLe32(b, 2), 0x00000033},
      {"le32 past the end", readLe32(b, 5), 0},
      // An offset near the top must not wrap around to the start of the buffer.
      {"le16 at the largest offset", readLe16(b, kFar), 0},
      {"le32 at the largest offset", readLe32(b, kFar - 1), 0},
      {"signed le16 straddling", static_cast<uint32_t>(readLe16s(b, 2)), 0x33},
      {"empty span", readLe16({}, 0), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value, c.expected) << c.what;
}

TEST(ByteReads, BytesAndTextsStopAtTheEndOfTheSpan) {
  const uint8_t b[] = {'a', 'b', 0, 'c', 'd', 'e'};
  std::array<uint8_t, 4> out;
  out.fill(0xEE);
  readBytes(b, 4, out);
  EXPECT_EQ(out, (std::array<uint8_t, 4>{'d', 'e', 0, 0}));
  out.fill(0xEE);
  readBytes(b, 9, out);
  EXPECT_EQ(out, (std::array<uint8_t, 4>{}));

  EXPECT_EQ(readText(b, 0, 6), "ab");   // up to the NUL
  EXPECT_EQ(readText(b, 0, 1), "a");    // up to the width without a NUL
  EXPECT_EQ(readText(b, 3, 10), "cde"); // up to the end of the span
  EXPECT_EQ(readText(b, 7, 10), "");
  EXPECT_EQ(readText(b, kFar, 10), "");
}

TEST(ByteWrites, LittleEndianExactBytes) {
  std::array<uint8_t, 10> b{};
  writeU8(b, 0, 0xAB);
  writeLe16(b, 1, 0x1234);
  writeLe16(b, 3, static_cast<uint16_t>(int16_t{-2}));
  writeLe32(b, 5, 0x89ABCDEF);
  EXPECT_EQ(b, (std::array<uint8_t, 10>{0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xEF, 0xCD, 0xAB,
                                        0x89, 0x00}));
}

TEST(ByteWrites, NothingIsWrittenPastTheEnd) {
  std::array<uint8_t, 5> b{};
  writeLe32(b, 3, 0x44332211); // two bytes fit
  writeLe16(b, 5, 0xFFFF);
  writeLe16(b, kFar, 0xFFFF); // must not wrap around to b[0]
  writeLe32(b, kFar - 2, 0xFFFFFFFF);
  writeU8(b, 5, 0xFF);
  const uint8_t tail[] = {0x77, 0x88, 0x99};
  writeBytes(b, 1, tail);
  writeBytes(b, 4, tail); // one byte fits
  writeBytes(b, 8, tail);
  EXPECT_EQ(b, (std::array<uint8_t, 5>{0x00, 0x77, 0x88, 0x99, 0x77}));
}

TEST(ByteWrites, TextsAreCutSoThatTheirNulFits) {
  std::array<uint8_t, 8> b;
  b.fill('x');
  writeText(b, 0, 4, "abcdef");
  EXPECT_EQ(std::string(b.begin(), b.end()), std::string("abc\0xxxx", 8));
  writeText(b, 0, 4, "z"); // the bytes behind the NUL stay
  EXPECT_EQ(std::string(b.begin(), b.end()), std::string("z\0c\0xxxx", 8));
  writeText(b, 6, 4, "pqr"); // the end of the buffer cuts it
  EXPECT_EQ(std::string(b.begin(), b.end()), std::string("z\0c\0xxpq", 8));
}

TEST(FixedTextField, BoundedByItsWidthBothWays) {
  FixedText<36> name;
  name.bytes.fill('a');
  EXPECT_EQ(name.text(), std::string(35, 'a')); // no NUL: the last byte stands for it
  name.set(std::string(50, 'b'));
  EXPECT_EQ(name.text(), std::string(35, 'b'));
  EXPECT_EQ(name.bytes[35], 0);
  name.set("Al");
  EXPECT_EQ(name.text(), "Al");
  EXPECT_EQ(name.bytes[3], 'b'); // the old tail is kept behind the NUL
}

TEST(RecordReaderWalk, RecordsPastTheEndComeBackShortThenEmpty) {
  const uint8_t b[] = {1, 2, 3, 4, 5};
  RecordReader reader{b};
  EXPECT_EQ(reader.next(2).size(), 2u);
  EXPECT_FALSE(reader.exhausted());
  std::span<const uint8_t> cut = reader.next(4);
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_EQ(cut[0], 3);
  EXPECT_TRUE(reader.exhausted());
  EXPECT_TRUE(reader.next(4).empty());
}

// Records of 42 bytes, three blocks' worth and more: the blocks together are the
// records in order, and a sink that refuses a block is handed nothing after it.
TEST(BlockWriterBlocks, RecordsArriveInOrderAndARefusalStopsThem) {
  Bytes all;
  for (size_t i = 0; i < 3 * BlockWriter::kBlock / 42 + 7; ++i)
    for (uint8_t k = 0; k < 42; ++k)
      all.push_back(static_cast<uint8_t>(i + k));
  auto feed = [&](BlockWriter& writer) {
    for (size_t at = 0; at < all.size(); at += 42)
      writer.put(std::span(all).subspan(at, 42));
    return writer.finish();
  };
  std::vector<Bytes> blocks;
  BlockWriter::Sink keep = [&](std::span<const uint8_t> block) {
    blocks.emplace_back(block.begin(), block.end());
    return true;
  };
  BlockWriter writer(keep);
  EXPECT_TRUE(feed(writer));
  ASSERT_EQ(blocks.size(), 4u);
  Bytes joined;
  for (const Bytes& block : blocks)
    append(joined, block);
  EXPECT_EQ(joined, all);

  int calls = 0;
  BlockWriter::Sink refuseSecond = [&](std::span<const uint8_t>) { return ++calls != 2; };
  BlockWriter refused(refuseSecond);
  EXPECT_FALSE(feed(refused));
  EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace qb
