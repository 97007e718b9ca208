// AREASCAN.CTL: what the scan keeps about each area beside QUILLBOX.CTL, so that the
// next update can tell the message it examined last from a new one that a tosser has
// stored under the same number since.
//
// Layout (little-endian):
//
//   header, 18 bytes
//     0  8  signature "QBAREAS" and 0x1A
//     8  2  version, 1
//    10  2  recordSize, the bytes of one area record (16 in version 1)
//    12  4  controlDigest: CRC-32 of the QUILLBOX.CTL that this file belongs to
//    16  2  areaCount
//   areaCount area records of recordSize bytes, in the order of the area list
//     0  2  area: the area number
//     2  2  lastMsgNumber: the number of QUILLBOX.CTL's area record that this
//           record describes
//     4  2  flags: bit 0 set when the last message could be read and the two
//           fields of it below hold
//     6  2  messageCount: how many message numbers from 1 to lastMsgNumber the
//           directory held
//     8  4  headerDigest: CRC-32 of the last message's sender, addressee, subject
//           and date texts, each with its NUL
//    12  4  fileLength: the last message file's length in bytes
//    16  8  titleName: the name, in its own letter case, under which the area's
//           directory held its DIR.BBS when it was read, NUL-terminated; empty when
//           it held none. Added in records of 24 bytes; a record of 16 has none.
//
// Growing it: a field that leaves the meaning of the others alone is appended to the
// record and raises recordSize; readers step by the file's recordSize, take the fields
// they know from the start of each record, and read a field that a shorter record
// lacks as zero. Any other change raises the version, and a reader ignores a version
// it does not know.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "records/fields.h"

namespace qb {

inline constexpr std::string_view kAreaScanName = "AREASCAN.CTL";
inline constexpr uint16_t kAreaScanVersion = 1;
inline constexpr uint16_t kLastMessageRead = 0x0001;

struct AreaScanRecord {
  static constexpr size_t kSize = 24;
  // The record of version 1: no file's records are shorter.
  static constexpr size_t kVersion1Size = 16;
  int16_t area = 0;
  uint16_t lastMsgNumber = 0;
  uint16_t flags = 0;
  uint16_t messageCount = 0;
  uint32_t headerDigest = 0;
  uint32_t fileLength = 0;
  // "DIR.BBS" in any letter case: 7 characters and the NUL.
  FixedText<8> titleName;
  bool operator==(const AreaScanRecord&) const = default;
};

struct AreaScanHeader {
  static constexpr size_t kSize = 18;
  std::array<uint8_t, 8> signature{};
  uint16_t version = 0;
  uint16_t recordSize = 0;
  uint32_t controlDigest = 0;
  uint16_t areaCount = 0;
};

struct AreaScanFile {
  static constexpr size_t kHeaderSize = AreaScanHeader::kSize;
  uint32_t controlDigest = 0;
  std::vector<AreaScanRecord> areas;
  bool operator==(const AreaScanFile&) const = default;
};

// The bytes past the end of the buffer read as zero.
AreaScanRecord decodeAreaScanRecord(std::span<const uint8_t> bytes);
RecordBytes<AreaScanRecord> encodeAreaScanRecord(const AreaScanRecord& record);

Bytes encodeAreaScanFile(const AreaScanFile& file);
// Empty when the bytes are not such a file: another signature, a version this reader
// does not know, records shorter than version 1's, or fewer bytes than the header
// promises. Nothing of a file that cannot be trusted whole is used.
std::optional<AreaScanFile> decodeAreaScanFile(std::span<const uint8_t> bytes);

} // namespace qb
