// An area definition SYSTEMnn.BBS: the board's record of one message area, of which
// the system reads the message directory and the area type.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "records/fields.h"

namespace qb {

// Area type bits.
inline constexpr uint16_t kAreaMatrix = 0x0001;
inline constexpr uint16_t kAreaEcho = 0x0020;

struct BoardAreaRecord {
  static constexpr size_t kSize = 212;
  static constexpr size_t kPathWidth = 200;
  // The text from offset 4 up to its NUL or the area type: it may fill its field.
  std::string msgPath;
  uint16_t areaType = 0;
};
// Bytes beyond the buffer read as zero.
BoardAreaRecord decodeBoardAreaRecord(std::span<const uint8_t> bytes);
// The record with zeros in the fields the system does not interpret (sample boards
// and tests); a path is cut to 199 bytes so that its NUL fits.
RecordBytes<BoardAreaRecord> encodeBoardAreaRecord(const BoardAreaRecord& record);

// The file name of area n's definition: SYSTEM.BBS for 0, SYSTEMn.BBS otherwise.
std::string areaDefinitionName(int area);
// The area whose definition a file name is, in any letter case: 0 for SYSTEM.BBS, n
// for SYSTEMn.BBS (n without leading zeros, as areaDefinitionName writes it); empty
// for any other name.
std::optional<int16_t> areaOfDefinitionName(std::string_view name);

} // namespace qb
