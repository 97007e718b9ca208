// USERBASE.CTL decoded whole, for the sample board's viewer and its test.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "common/userbasecodec.h"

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

// Every record as the programs' own walk (UserBaseReader) finds it, records without
// entries included.
UserBaseFile decodeUserBaseFile(std::span<const uint8_t> bytes);

// "3p" for message 3, private: the number with the notice's suffixes.
std::string entryText(const MailEntry& entry);

} // namespace qb::examples
