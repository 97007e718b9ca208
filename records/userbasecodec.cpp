/*
 * Translates the records of the user mail base between structs and bytes. A table for each record
 * type pairs byte offsets with members, and the decoder and encoder of that type both go through
 * it, so the two directions cannot disagree about the layout. The signature for a new base and the
 * suffix of an entry are made here too.
 */
#include "records/userbasecodec.h"

#include "records/version.h"
#include <cstring>

namespace qb {
namespace {

constexpr auto kHeaderFields = [](auto& f) {
  f(0, &UserBaseHeader::signature);
  // The slot is named so that the table accounts for all 44 bytes: 36 + 4 + 2 + 2.
  f.unused(36, 4); // the writer's reference to the general list
  f(40, &UserBaseHeader::generalCount);
  f(42, &UserBaseHeader::userCount);
};
static_assert(fieldsCoverRecord<UserBaseHeader>(kHeaderFields));

constexpr auto kRecordFields = [](auto& f) {
  f(0, &UserMailRecord::name);
  f.unused(36, 4); // the writer's reference to the entries
  f(40, &UserMailRecord::entryCount);
};
// A table that does not pass this check stops the build, so a changed member or size needs its
// offsets changed with it.
static_assert(fieldsCoverRecord<UserMailRecord>(kRecordFields));

constexpr auto kEntryFields = [](auto& f) {
  f(0, &MailEntry::area);
  f(2, &MailEntry::number);
  f(4, &MailEntry::flags);
};
static_assert(fieldsCoverRecord<MailEntry>(kEntryFields));

} // namespace

std::array<uint8_t, 36> newUserBaseSignature() {
  std::array<uint8_t, 36> signature{};
  constexpr auto text = joinTexts("Quillbox ", kVersionText, "!\n\x1a");
  // The last element of the joined text is left out, and the zeros of the array follow. The text
  // must fit in 36 bytes, since memcpy checks no bounds.
  std::memcpy(signature.data(), text.data(), text.size() - 1);
  return signature;
}

UserBaseHeader decodeUserBaseHeader(std::span<const uint8_t> bytes) {
  return decodeFields<UserBaseHeader>(bytes, kHeaderFields);
}
RecordBytes<UserBaseHeader> encodeUserBaseHeader(const UserBaseHeader& header) {
  return encodeFields(header, kHeaderFields);
}
UserMailRecord decodeUserMailRecord(std::span<const uint8_t> bytes) {
  return decodeFields<UserMailRecord>(bytes, kRecordFields);
}
RecordBytes<UserMailRecord> encodeUserMailRecord(const UserMailRecord& record) {
  return encodeFields(record, kRecordFields);
}
MailEntry decodeMailEntry(std::span<const uint8_t> bytes) {
  return decodeFields<MailEntry>(bytes, kEntryFields);
}
RecordBytes<MailEntry> encodeMailEntry(const MailEntry& entry) {
  return encodeFields(entry, kEntryFields);
}

void encodeMailEntries(std::span<const MailEntry> entries, std::span<uint8_t> out) {
  for (size_t i = 0; i < entries.size(); ++i) {
    RecordBytes<MailEntry> bytes = encodeFields(entries[i], kEntryFields);
    // Entry i starts at byte 6 * i, so the third one fills bytes 12 to 17.
    std::memcpy(out.data() + i * MailEntry::kSize, bytes.data(), bytes.size());
  }
}

std::string_view entrySuffix(uint16_t flags) {
  bool isPrivate = (flags & kEntryPrivate) != 0;
  bool received = (flags & kEntryReceived) != 0;
  if (isPrivate && received)
    return "pr";
  if (isPrivate)
    return "p";
  return received ? "r" : "";
}

} // namespace qb
