// USERBASE.CTL decoded whole, for the sample board's viewer and its test.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "common/userbase.h"

namespace qb::examples {

struct UserMail {
  std::string name;
  std::vector<MailEntry> entries;
  bool operator==(const UserMail&) const = default;
};

struct UserBaseFile {
  UserBaseHeader header;
  std::vector<MailEntry> general;
  std::vector<UserMail> users;
};

// Reads as many records as the counts announce and the bytes hold; records cut short
// by the end of the file read as zero, as the programs' own readers do.
UserBaseFile decodeUserBaseFile(std::span<const uint8_t> bytes);

// "3p" for message 3, private: the number with the notice's suffixes.
std::string entryText(const MailEntry& entry);

} // namespace qb::examples
