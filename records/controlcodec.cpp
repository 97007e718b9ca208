/*
 * Converts the control file between its bytes and a ControlFile, and looks up areas and user names
 * in the result. The file is a header, the area records, the netmail rules, three lists of name
 * pairs and a user index, one right behind the other. Where a part begins follows from the counts
 * before it, so encodeControlFile and decodeControlFile must walk the parts in the same order. A
 * record's decoder and encoder share one field table. Encoding streams through a BlockWriter, and
 * decoding moves a single RecordReader from part to part.
 */
#include "records/controlcodec.h"

#include <algorithm>
#include <new>

#include "records/names.h"

namespace qb {

// A colour pair is two signed words.
template <> struct FieldWidth<ColourPair> { static constexpr size_t value = 4; };
static void readField(std::span<const uint8_t> b, size_t at, ColourPair& pair) {
  pair.first = readLe16s(b, at);
  pair.second = readLe16s(b, at + 2);
}
// The casts keep the bit pattern: -2 goes out as FE FF, and readLe16s makes -2 of it again.
static void writeField(std::span<uint8_t> b, size_t at, const ColourPair& pair) {
  writeLe16(b, at, static_cast<uint16_t>(pair.first));
  writeLe16(b, at + 2, static_cast<uint16_t>(pair.second));
}

namespace {

// The area list's 101 words take bytes 0 to 201, so the counts start at 202. The count of generals
// stands before that of alerts, although the alert records come first in the file.
constexpr auto kHeaderFields = [](auto& f) {
  f(0, &ControlHeader::areaList);
  f(202, &ControlHeader::netmailRuleCount);
  f(204, &ControlHeader::aliasCount);
  f(206, &ControlHeader::generalCount);
  f(208, &ControlHeader::alertCount);
  f(210, &ControlHeader::linkText);
  f(270, &ControlHeader::mailText);
  f(330, &ControlHeader::pathText);
  f(370, &ControlHeader::nomailText);
  f(430, &ControlHeader::userFilePath);
  f(490, &ControlHeader::coloursConfigured);
  f(491, &ControlHeader::showReceived);
  f(492, &ControlHeader::showCopyright);
  f(493, &ControlHeader::noticeFormat);
  f(494, &ControlHeader::receivedNoteValue);
  f.unused(495, 1);
  f(496, &ControlHeader::colourPairs);
  f.unused(524, 16); // the lists' places in the writer's memory
};
static_assert(fieldsCoverRecord<ControlHeader>(kHeaderFields));

constexpr auto kAreaFields = [](auto& f) {
  f.unused(0, 1);
  f(1, &AreaRecord::msgPath);
  f(41, &AreaRecord::lastToName);
  f.unused(77, 1);
  f(78, &AreaRecord::lastMsgNumber);
  f(80, &AreaRecord::areaType);
};
static_assert(fieldsCoverRecord<AreaRecord>(kAreaFields));

constexpr auto kRuleFields = [](auto& f) {
  f(0, &NetmailRule::name);
  f(36, &NetmailRule::crash);
  f(37, &NetmailRule::move);
  f(38, &NetmailRule::net);
  f(40, &NetmailRule::node);
};
static_assert(fieldsCoverRecord<NetmailRule>(kRuleFields));

constexpr auto kPairFields = [](auto& f) {
  f(0, &NamePair::firstName);
  f(36, &NamePair::secondName);
};
static_assert(fieldsCoverRecord<NamePair>(kPairFields));

// The record is packed: the length follows the two-byte count directly at offset 2, where a plain
// struct would usually have padding.
constexpr auto kIndexFields = [](auto& f) {
  f(0, &UserIndexHeader::userCount);
  f(2, &UserIndexHeader::userFileLength);
  f.unused(6, 4);
};
static_assert(fieldsCoverRecord<UserIndexHeader>(kIndexFields));

// Gives the list its promised length first and then fills it from the reader, whose position
// carries over to the next part.
template <typename Record>
// False when there is no room for `count` records.
bool readRecords(RecordReader& reader, std::vector<Record>& records, uint16_t count,
                 Record (*decode)(std::span<const uint8_t>)) {
  try {
    records.resize(count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Records past the end of the file stay as resize made them, zero: a count that
  // promises more than the file holds costs no decoding of bytes that are not there.
  for (Record& record : records) {
    // A record that the end of the file cuts is still decoded from what is left. With 50 bytes
    // left and records of 42, the first is whole, the second gets 8 bytes and the third stays
    // zero.
    if (reader.exhausted())
      break;
    record = decode(reader.next(Record::kSize));
  }
  return true;
}

} // namespace

// Searches the entries before the end marker and returns the first match. A list without a marker
// counts as empty here, so nothing is found in it.
std::optional<size_t> areaPosition(const std::array<int16_t, 101>& areaList,
                                   int16_t area) {
  size_t count = areaCount(areaList).value_or(0);
  for (size_t i = 0; i < count; ++i)
    if (areaList[i] == area)
      return i;
  return std::nullopt;
}

namespace {

// Going through unsigned char makes bytes from 0x80 up compare as 128 to 255 and not as negative
// numbers. Just A to Z are folded, whatever the locale.
unsigned char foldedByte(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// compareNames of a name and a slot of the user index, read up to the slot's NUL as
// far as the first difference: a binary search need not measure every slot it passes.
int compareWithSlot(std::string_view name, const UserName& slot) {
  for (size_t i = 0; i < UserName::capacity; ++i) {
    // The slot's text ends here: a name that goes on sorts behind it, and one that ends here too
    // is equal.
    if (slot.bytes[i] == '\0')
      return i < name.size() ? 1 : 0;
    // The name is a proper prefix of the slot and sorts before it: "Al" against "Alan" returns -1
    // at index 2.
    if (i == name.size())
      return -1;
    int difference = foldedByte(name[i]) - foldedByte(slot.bytes[i]);
    if (difference != 0)
      return difference;
  }
  // No NUL among the first capacity bytes: the slot's last byte is taken for one, as
  // FixedText::text does, so a name of exactly capacity characters can still match.
  return name.size() > UserName::capacity ? 1 : 0;
}

} // namespace

// Binary search without regard to letter case. It relies on the names standing in ascending order
// as compareWithSlot sees them; in another order it can miss a name that is there.
bool isBoardUser(const UserIndex& index, std::string_view name) {
  size_t low = 0;
  size_t high = index.names.size();
  while (low < high) {
    // The name can be only in the half-open range from low to high. For five names the first probe
    // is index 2; a smaller name then leaves 0 to 1 and probes index 1.
    size_t middle = low + (high - low) / 2;
    int order = compareWithSlot(name, index.names[middle]);
    if (order == 0)
      return true;
    if (order < 0)
      high = middle;
    else
      low = middle + 1;
  }
  return false;
}

// The index of the first end marker is the number of areas, so 0 is a valid, empty list, while an
// empty result means that the marker is missing. With 101 entries, one of them the marker, the
// largest count is 100.
std::optional<size_t> areaCount(const std::array<int16_t, 101>& areaList) {
  for (size_t i = 0; i < areaList.size(); ++i)
    if (areaList[i] == kAreaListEnd)
      return i;
  return std::nullopt;
}

ControlHeader decodeControlHeader(std::span<const uint8_t> bytes) {
  return decodeFields<ControlHeader>(bytes, kHeaderFields);
}
RecordBytes<ControlHeader> encodeControlHeader(const ControlHeader& header) {
  return encodeFields(header, kHeaderFields);
}
AreaRecord decodeAreaRecord(std::span<const uint8_t> bytes) {
  return decodeFields<AreaRecord>(bytes, kAreaFields);
}
RecordBytes<AreaRecord> encodeAreaRecord(const AreaRecord& record) {
  return encodeFields(record, kAreaFields);
}
NetmailRule decodeNetmailRule(std::span<const uint8_t> bytes) {
  return decodeFields<NetmailRule>(bytes, kRuleFields);
}
RecordBytes<NetmailRule> encodeNetmailRule(const NetmailRule& rule) {
  return encodeFields(rule, kRuleFields);
}
NamePair decodeNamePair(std::span<const uint8_t> bytes) {
  return decodeFields<NamePair>(bytes, kPairFields);
}
RecordBytes<NamePair> encodeNamePair(const NamePair& pair) {
  return encodeFields(pair, kPairFields);
}
UserIndexHeader decodeUserIndexHeader(std::span<const uint8_t> bytes) {
  return decodeFields<UserIndexHeader>(bytes, kIndexFields);
}
RecordBytes<UserIndexHeader> encodeUserIndexHeader(const UserIndexHeader& header) {
  return encodeFields(header, kIndexFields);
}

bool encodeControlFile(const ControlFile& control, const BlockWriter::Sink& sink) {
  // Works on a copy so that the counts written are those of the lists, whatever the caller's
  // header says.
  ControlHeader header = control.header;
  header.netmailRuleCount = static_cast<uint16_t>(control.netmailRules.size());
  header.aliasCount = static_cast<uint16_t>(control.aliases.size());
  header.generalCount = static_cast<uint16_t>(control.generals.size());
  header.alertCount = static_cast<uint16_t>(control.alerts.size());
  // The header's own list decides how many area records follow, and the cap bounds the index into
  // control.areas.
  size_t areas = std::min(areaCount(header.areaList).value_or(0), kMaxAreas);
  BlockWriter out(sink);
  out.put(encodeControlHeader(header));
  for (size_t i = 0; i < areas; ++i)
    out.put(encodeAreaRecord(control.areas[i]));
  for (const NetmailRule& rule : control.netmailRules)
    out.put(encodeNetmailRule(rule));
  // Aliases, alerts, generals: this is the order in which decodeControlFile reads them, not the
  // order of their counts in the header.
  for (const auto* list : {&control.aliases, &control.alerts, &control.generals})
    for (const NamePair& pair : *list)
      out.put(encodeNamePair(pair));
  out.put(encodeUserIndexHeader({static_cast<uint16_t>(control.userIndex.names.size()),
                                 control.userIndex.userFileLength}));
  for (const UserName& name : control.userIndex.names) {
    std::array<uint8_t, FieldWidth<UserName>::value> slot{};
    writeField(slot, 0, name);
    // The writer copies the slot into its block, so the local array may go away with this pass.
    out.put(slot);
  }
  // Hands on the last, partly filled block; without this call the end of the file would be lost.
  // The result also tells of a refusal during an earlier put.
  return out.finish();
}

Bytes encodeControlFile(const ControlFile& control) {
  return joinedBlocks(
      [&](const BlockWriter::Sink& sink) { return encodeControlFile(control, sink); });
}

// Reads the parts in file order. A file that ends early is no failure: the remaining records are
// zero, and the header keeps the counts it was read with. Failures are a missing end marker and a
// list for which there is no memory.
Decoded<ControlFile> decodeControlFile(std::span<const uint8_t> bytes) {
  ControlFile control;
  RecordReader reader{bytes};
  control.header = decodeControlHeader(reader.next(ControlHeader::kSize));
  auto areas = areaCount(control.header.areaList);
  // Without the marker the number of area records is unknown, and so is the place where each later
  // part starts.
  if (!areas)
    return DecodeFailure{DecodeError::noEndOfList, kControlAreaList};
  for (size_t i = 0; i < *areas; ++i)
    control.areas[i] = decodeAreaRecord(reader.next(AreaRecord::kSize));
  // Each list gets its storage before anything is read into it.
  auto noRoom = [](ControlPart part) { return DecodeFailure{DecodeError::noRoom, part}; };
  if (!readRecords(reader, control.netmailRules, control.header.netmailRuleCount,
                   decodeNetmailRule))
    return noRoom(kControlNetmailRules);
  if (!readRecords(reader, control.aliases, control.header.aliasCount, decodeNamePair))
    return noRoom(kControlAliases);
  if (!readRecords(reader, control.alerts, control.header.alertCount, decodeNamePair))
    return noRoom(kControlAlerts);
  if (!readRecords(reader, control.generals, control.header.generalCount, decodeNamePair))
    return noRoom(kControlGenerals);
  UserIndexHeader index = decodeUserIndexHeader(reader.next(UserIndexHeader::kSize));
  control.userIndex.userFileLength = index.userFileLength;
  try {
    // The names are bare slots without a record decoder, so this repeats the steps of readRecords:
    // storage first, then reading until the file runs out.
    control.userIndex.names.resize(index.userCount);
  } catch (const std::bad_alloc&) {
    return noRoom(kControlUserIndex);
  }
  for (UserName& name : control.userIndex.names) {
    if (reader.exhausted())
      break;
    readField(reader.next(FieldWidth<UserName>::value), 0, name);
  }
  return control;
}

} // namespace qb
