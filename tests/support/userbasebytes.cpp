#include "tests/support/userbasebytes.h"

namespace qb::test {
namespace {

std::string le16(uint16_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

} // namespace

std::string baseHeaderBytes(uint16_t generalCount, uint16_t userCount) {
  std::string header("Quillbox 2.06!\n\x1a", 16);
  header.resize(40, '\0'); // the signature's zeros and the reference slot
  return header + le16(generalCount) + le16(userCount);
}

std::string userRecordBytes(std::string_view name, uint16_t entryCount) {
  std::string record(name.substr(0, 35));
  record.resize(40, '\0'); // the NUL, the rest of the name field, the reference slot
  return record + le16(entryCount);
}

std::string entryBytes(int16_t area, uint16_t number, uint16_t flags) {
  return le16(static_cast<uint16_t>(area)) + le16(number) + le16(flags);
}

Bytes userBaseBytes(const std::vector<MailEntry>& general,
                    const std::vector<UserMail>& users, uint16_t generalCount,
                    uint16_t userCount) {
  std::string out = baseHeaderBytes(generalCount, userCount);
  for (const MailEntry& e : general)
    out += entryBytes(e.area, e.number, e.flags);
  for (const UserMail& user : users) {
    out += userRecordBytes(user.name, user.countOverride
                                          ? user.countOverride
                                          : static_cast<uint16_t>(user.entries.size()));
    for (const MailEntry& e : user.entries)
      out += entryBytes(e.area, e.number, e.flags);
  }
  return Bytes(out.begin(), out.end());
}

Bytes userBaseBytes(const std::vector<MailEntry>& general,
                    const std::vector<UserMail>& users) {
  return userBaseBytes(general, users, static_cast<uint16_t>(general.size()),
                       static_cast<uint16_t>(users.size()));
}

} // namespace qb::test
