#include "common/areascan.h"

#include <gtest/gtest.h>

#include "common/crc32.h"

namespace qb {
namespace {

TEST(Crc32, KnownValuesAndParts) {
  EXPECT_EQ(crc32(std::string_view("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc32(std::string_view("")), 0u);
  EXPECT_EQ(crc32(std::string_view("56789"), crc32(std::string_view("1234"))),
            0xCBF43926u);
}

// A file of two areas, byte for byte as the layout gives it.
const Bytes kTwoAreas = {
    'Q', 'B', 'A', 'R', 'E', 'A', 'S', 0x1A, // signature
    0x01, 0x00,                              // version 1
    0x10, 0x00,                              // 16 bytes per record
    0x78, 0x56, 0x34, 0x12,                  // QUILLBOX.CTL's CRC-32
    0x02, 0x00,                              // two areas
    // area 12, last message 300, read, 7 messages, digest, 190 + 9 bytes
    0x0C, 0x00, 0x2C, 0x01, 0x01, 0x00, 0x07, 0x00, 0xEF, 0xBE, 0xAD, 0xDE, 0xC7, 0x00,
    0x00, 0x00,
    // area -1, nothing in it
    0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00};

const AreaScanFile kTwoAreasFile = {
    0x12345678, {{12, 300, kLastMessageRead, 7, 0xDEADBEEF, 199}, {-1, 0, 0, 0, 0, 0}}};

TEST(AreaScanCodec, BytesOfAFileAndBack) {
  EXPECT_EQ(encodeAreaScanFile(kTwoAreasFile), kTwoAreas);
  EXPECT_EQ(decodeAreaScanFile(kTwoAreas), kTwoAreasFile);
  AreaScanFile empty;
  EXPECT_EQ(decodeAreaScanFile(encodeAreaScanFile(empty)), empty);
}

TEST(AreaScanCodec, ALaterLayoutWithLongerRecordsIsReadForWhatItShares) {
  Bytes longer(kTwoAreas.begin(), kTwoAreas.begin() + AreaScanFile::kHeaderSize);
  longer[10] = 20;
  for (size_t i = 0; i < 2; ++i) {
    auto record = kTwoAreas.begin() + static_cast<ptrdiff_t>(AreaScanFile::kHeaderSize +
                                                             i * AreaScanRecord::kSize);
    longer.insert(longer.end(), record, record + AreaScanRecord::kSize);
    longer.insert(longer.end(), {0xAA, 0xBB, 0xCC, 0xDD});
  }
  EXPECT_EQ(decodeAreaScanFile(longer), kTwoAreasFile);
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
