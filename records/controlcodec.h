// QUILLBOX.CTL's records and the whole file's codec: the compiled configuration, the
// area table with the scan's progress, the four rule lists and the user index.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "records/areadefinition.h"
#include "records/bytes.h"
#include "records/decoded.h"
#include "records/fields.h"

namespace qb {

inline constexpr int16_t kAreaListEnd = 1000;
inline constexpr size_t kMaxAreas = 100;
inline constexpr size_t kMaxListCount = 65535; // the files' counts are 16-bit

struct ColourPair {
  int16_t first = 0;
  int16_t second = 0;
  bool operator==(const ColourPair&) const = default;
};

struct ControlHeader {
  static constexpr size_t kSize = 540;
  std::array<int16_t, 101> areaList{};
  uint16_t netmailRuleCount = 0;
  uint16_t aliasCount = 0;
  uint16_t generalCount = 0;
  uint16_t alertCount = 0;
  FixedText<60> linkText;
  FixedText<60> mailText;
  FixedText<40> pathText;
  FixedText<60> nomailText;
  FixedText<60> userFilePath;
  uint8_t coloursConfigured = 0;
  uint8_t showReceived = 0;
  uint8_t showCopyright = 0;
  uint8_t noticeFormat = 0;
  uint8_t receivedNoteValue = 0;
  std::array<ColourPair, 7> colourPairs{};
  bool operator==(const ControlHeader&) const = default;
};

struct AreaRecord {
  static constexpr size_t kSize = 82;
  FixedText<40> msgPath;
  FixedText<36> lastToName;
  uint16_t lastMsgNumber = 0;
  uint16_t areaType = 0;
  bool operator==(const AreaRecord&) const = default;
};

struct NetmailRule {
  static constexpr size_t kSize = 42;
  FixedText<36> name;
  uint8_t crash = 0;
  uint8_t move = 0;
  int16_t net = 0;
  int16_t node = 0;
  bool operator==(const NetmailRule&) const = default;
};

struct NamePair {
  static constexpr size_t kSize = 72;
  FixedText<36> firstName;
  FixedText<36> secondName;
  bool operator==(const NamePair&) const = default;
};

using UserName = FixedText<36>;

// The record in front of the user index's names.
struct UserIndexHeader {
  static constexpr size_t kSize = 10;
  uint16_t userCount = 0;
  int32_t userFileLength = 0;
};

struct UserIndex {
  static constexpr size_t kHeaderSize = UserIndexHeader::kSize;
  int32_t userFileLength = 0;
  std::vector<UserName> names; // ascending by compareNames
  bool operator==(const UserIndex&) const = default;
};

// The whole file in memory. The header's four counts are those of the vectors; the
// writer sets them.
struct ControlFile {
  ControlHeader header;
  std::array<AreaRecord, kMaxAreas> areas{};
  std::vector<NetmailRule> netmailRules;
  std::vector<NamePair> aliases;
  std::vector<NamePair> alerts;
  std::vector<NamePair> generals;
  UserIndex userIndex;
  bool operator==(const ControlFile&) const = default;
};

// The position of an area in an area list, searched up to its end marker; empty when
// the area is not in it.
std::optional<size_t> areaPosition(const std::array<int16_t, 101>& areaList,
                                   int16_t area);

// Whether the index holds a name, by compareNames: a binary search of its order.
bool isBoardUser(const UserIndex& index, std::string_view name);

// The number of areas in an area list: the position of its first 1000, or empty when
// none of its 101 entries is 1000.
std::optional<size_t> areaCount(const std::array<int16_t, 101>& areaList);

// Each decoder reads the bytes past the end of its buffer as zero.
ControlHeader decodeControlHeader(std::span<const uint8_t> bytes);
RecordBytes<ControlHeader> encodeControlHeader(const ControlHeader& header);
AreaRecord decodeAreaRecord(std::span<const uint8_t> bytes);
RecordBytes<AreaRecord> encodeAreaRecord(const AreaRecord& record);
NetmailRule decodeNetmailRule(std::span<const uint8_t> bytes);
RecordBytes<NetmailRule> encodeNetmailRule(const NetmailRule& rule);
NamePair decodeNamePair(std::span<const uint8_t> bytes);
RecordBytes<NamePair> encodeNamePair(const NamePair& pair);
UserIndexHeader decodeUserIndexHeader(std::span<const uint8_t> bytes);
RecordBytes<UserIndexHeader> encodeUserIndexHeader(const UserIndexHeader& header);

// The file's bytes; the header's counts come from the vectors. The caller keeps each
// vector within 65,535 records and the area list within 100 areas.
Bytes encodeControlFile(const ControlFile& control);
// The same bytes handed to `sink` a block at a time (BlockWriter); false when the sink
// refused one.
bool encodeControlFile(const ControlFile& control, const BlockWriter::Sink& sink);

// The parts of the file, as a DecodeFailure names them.
enum ControlPart : unsigned {
  kControlAreaList,
  kControlNetmailRules,
  kControlAliases,
  kControlAlerts,
  kControlGenerals,
  kControlUserIndex,
};

// Decodes a whole file; records that the file is too short to hold read as zero.
// Fails with noEndOfList when the area list has no end marker, and with noRoom (and
// the list) when there is no storage for what a count announces.
Decoded<ControlFile> decodeControlFile(std::span<const uint8_t> bytes);

} // namespace qb
