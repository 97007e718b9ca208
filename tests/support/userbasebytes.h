// USERBASE.CTL's bytes for tests, written out field by field here rather than by the
// codec under test, so that a test can compare a file that the programs wrote with
// them. Links nothing but the standard library: the tests of the pure records use it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/userbasecodec.h"

namespace qb::test {

// The header: the signature that compile writes, a zero reference slot, the counts.
std::string baseHeaderBytes(uint16_t generalCount, uint16_t userCount);
// A user record: the name (cut to 35 bytes) and zeros to offset 40, then the count.
std::string userRecordBytes(std::string_view name, uint16_t entryCount);
std::string entryBytes(int16_t area, uint16_t number, uint16_t flags);

// A whole USERBASE.CTL from the pieces above: the header with the given counts (by
// default those of the lists), the general entries, then each user's record and
// entries.
struct UserMail {
  std::string name;
  std::vector<MailEntry> entries;
  uint16_t countOverride = 0; // a stored entry count that differs from the entries
};
Bytes userBaseBytes(const std::vector<MailEntry>& general,
                    const std::vector<UserMail>& users);
Bytes userBaseBytes(const std::vector<MailEntry>& general,
                    const std::vector<UserMail>& users, uint16_t generalCount,
                    uint16_t userCount);

} // namespace qb::test
