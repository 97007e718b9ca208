// USERBASE.CTL's records: the header, a user's record and a mail entry, and the text
// that a notice shows for an entry.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "records/fields.h"
#include "records/messageheader.h"

namespace qb {

// The attribute bits that a mail entry keeps of its message.
inline constexpr uint16_t kEntryPrivate = kAttrPrivate;
inline constexpr uint16_t kEntryReceived = kAttrReceived;
inline constexpr uint16_t kEntryFlagMask = kEntryPrivate | kEntryReceived;

struct MailEntry {
  static constexpr size_t kSize = 6;
  int16_t area = 0;
  uint16_t number = 0;
  uint16_t flags = 0; // kEntryPrivate and kEntryReceived only
  bool operator==(const MailEntry&) const = default;
};

// The list an entry stands in: a user's, or the general list for everybody.
enum class EntryList { user, general };

struct UserBaseHeader {
  static constexpr size_t kSize = 44;
  std::array<uint8_t, 36> signature{};
  uint16_t generalCount = 0;
  uint16_t userCount = 0;
};

struct UserMailRecord {
  static constexpr size_t kSize = 42;
  FixedText<36> name;
  uint16_t entryCount = 0;
};

// "Quillbox ", the version (records/version.h), "!\n", 0x1A, then zeros.
std::array<uint8_t, 36> newUserBaseSignature();

// Each decoder reads the bytes past the end of its buffer as zero; the reference slots
// are not read and are written as zero.
UserBaseHeader decodeUserBaseHeader(std::span<const uint8_t> bytes);
RecordBytes<UserBaseHeader> encodeUserBaseHeader(const UserBaseHeader& header);
UserMailRecord decodeUserMailRecord(std::span<const uint8_t> bytes);
RecordBytes<UserMailRecord> encodeUserMailRecord(const UserMailRecord& record);
MailEntry decodeMailEntry(std::span<const uint8_t> bytes);
RecordBytes<MailEntry> encodeMailEntry(const MailEntry& entry);
// A list's entries one after another into `out`, which holds MailEntry::kSize bytes
// for each of them: a mail base of many entries is encoded without a call for each.
void encodeMailEntries(std::span<const MailEntry> entries, std::span<uint8_t> out);

// What a notice shows behind an entry's number: "p" for a private message, "r" for a
// received one, "pr" for both, nothing otherwise.
std::string_view entrySuffix(uint16_t flags);

} // namespace qb
