/*
 * Checks the area record's codec and the file names of area definitions, each in both directions.
 * Decoding starts from raw buffers, some of them cut short, and encoding is compared with a whole
 * expected record, so a misplaced byte shows up wherever it lands.
 */
#include "records/areadefinition.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qb {
namespace {

// A record as the board writes it: bytes the system ignores are not zero.
std::string boardRecord(std::string_view path, uint16_t type) {
  // The filler makes an overrun visible: a path read past its NUL would end in Z characters.
  std::string b(212, '\x5a');
  b.replace(4, path.size(), path);
  b[4 + path.size()] = '\0';
  // The low byte goes first, so 0x0121 is stored as 21 01.
  b[204] = static_cast<char>(type & 0xFF);
  b[205] = static_cast<char>(type >> 8);
  return b;
}

TEST(BoardAreaRecordCodec, ReadsThePathToItsNulAndTheType) {
  BoardAreaRecord r =
      decodeBoardAreaRecord(asBytes(boardRecord("C:\\MSGS\\1\\", 0x0121)));
  EXPECT_EQ(r.msgPath, "C:\\MSGS\\1\\");
  EXPECT_EQ(r.areaType, 0x0121);
}

TEST(BoardAreaRecordCodec, APathWithoutNulEndsAtTheTypeAndAShortFileReadsZero) {
  Bytes full(212, 'x');
  EXPECT_EQ(decodeBoardAreaRecord(full).msgPath, std::string(200, 'x'));
  // Ten bytes leave six for the path behind offset 4, and the type at 204 lies past the end.
  Bytes cut(10, 'y');
  EXPECT_EQ(decodeBoardAreaRecord(cut).msgPath, "yyyyyy");
  EXPECT_EQ(decodeBoardAreaRecord(cut).areaType, 0);
  // Only the low byte of the type is there; the missing high byte counts as zero, which makes
  // 0x0020.
  Bytes cutInType(205, 0);
  cutInType[204] = 0x20;
  EXPECT_EQ(decodeBoardAreaRecord(cutInType).areaType, kAreaEcho);
}

TEST(BoardAreaRecordCodec, WritesPathAndTypeWithZerosElsewhere) {
  std::string expected(212, '\0');
  expected.replace(4, 6, "MSGS\\2");
  expected[204] = 0x01;
  auto b = encodeBoardAreaRecord({"MSGS\\2", kAreaMatrix});
  EXPECT_EQ(std::string(b.begin(), b.end()), expected);
  // A path too long for the field keeps room for its NUL.
  auto longPath = encodeBoardAreaRecord({std::string(300, 'p'), 0});
  // These are bytes 4 to 204 of the record: 199 of the path, its NUL at 203 and the low byte of
  // the zero type.
  EXPECT_EQ(std::string(longPath.begin() + 4, longPath.begin() + 205),
            std::string(199, 'p') + std::string(2, '\0'));
}

TEST(AreaDefinitionName, SystemBbsForAreaZero) {
  EXPECT_EQ(areaDefinitionName(0), "SYSTEM.BBS");
  EXPECT_EQ(areaDefinitionName(5), "SYSTEM5.BBS");
  EXPECT_EQ(areaDefinitionName(10), "SYSTEM10.BBS");
}

// The way back, for a directory's files: only the names that areaDefinitionName writes.
TEST(AreaDefinitionName, ReadBackInAnyCase) {
  struct Case {
    const char* name;
    std::optional<int16_t> area;
  } cases[] = {
      {"SYSTEM.BBS", 0},          {"system12.bbs", 12},  {"System5.Bbs", 5},
      {"SYSTEM32767.BBS", 32767}, {"SYSTEM010.BBS", {}}, {"SYSTEM0.BBS", {}},
      {"SYSTEM32768.BBS", {}},    {"SYSTEM1A.BBS", {}},  {"SYSTEM.BAK", {}},
      {"MAIL.SYS", {}},           {"SYSTEM-1.BBS", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(areaOfDefinitionName(c.name), c.area) << c.name;
}

} // namespace
} // namespace qb
