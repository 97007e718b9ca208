#include "examples/userbasefile.h"

#include <algorithm>

namespace qb::examples {
namespace {

std::span<const uint8_t> recordAt(std::span<const uint8_t> bytes, size_t at,
                                  size_t size) {
  if (at >= bytes.size())
    return {};
  return bytes.subspan(at, std::min(size, bytes.size() - at));
}

std::vector<MailEntry> entriesAt(std::span<const uint8_t> bytes, size_t& at,
                                 size_t count) {
  std::vector<MailEntry> entries;
  for (size_t i = 0; i < count && at < bytes.size(); ++i, at += MailEntry::kSize)
    entries.push_back(decodeMailEntry(recordAt(bytes, at, MailEntry::kSize)));
  return entries;
}

} // namespace

UserBaseFile decodeUserBaseFile(std::span<const uint8_t> bytes) {
  UserBaseFile base;
  base.header = decodeUserBaseHeader(recordAt(bytes, 0, UserBaseHeader::kSize));
  size_t at = UserBaseHeader::kSize;
  base.general = entriesAt(bytes, at, base.header.generalCount);
  for (size_t i = 0; i < base.header.userCount && at < bytes.size(); ++i) {
    UserMailRecord record =
        decodeUserMailRecord(recordAt(bytes, at, UserMailRecord::kSize));
    at += UserMailRecord::kSize;
    base.users.push_back(
        {std::string(record.name.text()), entriesAt(bytes, at, record.entryCount)});
  }
  return base;
}

std::string entryText(const MailEntry& entry) {
  std::string text = std::to_string(entry.number);
  if (entry.flags & 0x0001)
    text += 'p';
  if (entry.flags & 0x0004)
    text += 'r';
  return text;
}

} // namespace qb::examples
