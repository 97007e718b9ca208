/*
 * Holds one hand-written file image against the codec and derives the other inputs from it. The
 * same image is lengthened to larger records, shortened to the 16-byte ones and damaged in single
 * places, while kTwoAreasFile gives the decoded value to expect. A change to the layout therefore
 * has to be made in both constants. The CRC-32 behind the file's digests is checked first.
 */
#include "records/areascan.h"

#include <gtest/gtest.h>

#include "records/crc32.h"

namespace qb {
namespace {

TEST(Crc32, KnownValuesAndParts) {
  // This is the published check value of the common CRC-32.
  EXPECT_EQ(crc32(std::string_view("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc32(std::string_view("")), 0u);
  EXPECT_EQ(crc32(std::string_view("The quick brown fox jumps over the lazy dog")),
            0x414FA339u);
  // The sum of the first part is handed in as the start for the second, and the result equals that
  // of the whole text.
  EXPECT_EQ(crc32(std::string_view("56789"), crc32(std::string_view("1234"))),
            0xCBF43926u);
}

// A file of two areas, byte for byte as the layout gives it.
const Bytes kTwoAreas = {
    'Q', 'B', 'A', 'R', 'E', 'A', 'S', 0x1A, // signature
    0x01, 0x00,                              // version 1
    0x18, 0x00,                              // 24 bytes per record
    0x78, 0x56, 0x34, 0x12,                  // QUILLBOX.CTL's CRC-32
    0x02, 0x00,                              // two areas
    // area 12, last message 300, read, 7 messages, digest, 190 + 9 bytes, Dir.Bbs
    0x0C, 0x00, 0x2C, 0x01, 0x01, 0x00, 0x07, 0x00, 0xEF, 0xBE, 0xAD, 0xDE, 0xC7, 0x00,
    0x00, 0x00, 'D', 'i', 'r', '.', 'B', 'b', 's', 0x00,
    // area -1, nothing in it, no DIR.BBS
    0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

AreaScanRecord record(int16_t area, uint16_t last, uint16_t flags, uint16_t count,
                      uint32_t digest, uint32_t length, std::string_view title) {
  AreaScanRecord r{area, last, flags, count, digest, length, {}};
  // The array starts out zeroed, so the bytes behind the NUL are zero as in the image; equality
  // compares all 8 bytes, not just the text.
  r.titleName.set(title);
  return r;
}

// The same two areas as values: 300 is 0x012C, stored as 2C 01, 199 is C7, and -1 is FF FF.
const AreaScanFile kTwoAreasFile = {
    0x12345678,
    {record(12, 300, kLastMessageRead, 7, 0xDEADBEEF, 199, "Dir.Bbs"),
     record(-1, 0, 0, 0, 0, 0, "")}};

TEST(AreaScanCodec, BytesOfAFileAndBack) {
  EXPECT_EQ(encodeAreaScanFile(kTwoAreasFile), kTwoAreas);
  EXPECT_EQ(decodeAreaScanFile(kTwoAreas), kTwoAreasFile);
  AreaScanFile empty;
  EXPECT_EQ(decodeAreaScanFile(encodeAreaScanFile(empty)), empty);
}

TEST(AreaScanCodec, ALaterLayoutWithLongerRecordsIsReadForWhatItShares) {
  Bytes longer(kTwoAreas.begin(), kTwoAreas.begin() + AreaScanFile::kHeaderSize);
  // Offset 10 is the low byte of recordSize; 28 fits in it, so the high byte stays zero.
  longer[10] = AreaScanRecord::kSize + 4;
  for (size_t i = 0; i < 2; ++i) {
    auto record = kTwoAreas.begin() + static_cast<ptrdiff_t>(AreaScanFile::kHeaderSize +
                                                             i * AreaScanRecord::kSize);
    longer.insert(longer.end(), record, record + AreaScanRecord::kSize);
    // A reader that stepped by its own 24 bytes would take these four for the start of the next
    // record.
    longer.insert(longer.end(), {0xAA, 0xBB, 0xCC, 0xDD});
  }
  EXPECT_EQ(decodeAreaScanFile(longer), kTwoAreasFile);
}

// The records of 16 bytes that the first programs wrote: everything but the title
// file, which reads as unknown.
TEST(AreaScanCodec, ShorterRecordsOfTheFirstLayoutHaveNoTitleName) {
  Bytes shorter(kTwoAreas.begin(), kTwoAreas.begin() + AreaScanFile::kHeaderSize);
  shorter[10] = 16;
  for (size_t i = 0; i < 2; ++i) {
    auto at = kTwoAreas.begin() + static_cast<ptrdiff_t>(AreaScanFile::kHeaderSize +
                                                         i * AreaScanRecord::kSize);
    shorter.insert(shorter.end(), at, at + 16);
  }
  AreaScanFile expected = kTwoAreasFile;
  // The second area has an empty title already, so the first is the only one to change.
  expected.areas[0].titleName = {};
  EXPECT_EQ(decodeAreaScanFile(shorter), expected);
}

TEST(AreaScanCodec, AFileThatCannotBeTrustedWholeIsNotUsed) {
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
    size_t cut; // bytes taken off the end
  } cases[] = {
      {"another signature", 0, 'X', 0},
      {"a version this reader does not know", 8, 2, 0},
      {"records shorter than version 1's", 10, 15, 0},
      {"fewer records than the count", 16, 3, 0},
      {"cut inside a record", 0, 'Q', 1},
      {"cut inside the header", 0, 'Q', kTwoAreas.size() - 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = kTwoAreas;
    bytes[c.at] = c.value;
    bytes.resize(bytes.size() - c.cut);
    EXPECT_FALSE(decodeAreaScanFile(bytes));
  }
}

} // namespace
} // namespace qb
