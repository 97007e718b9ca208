// USERBASE.CTL as a test reads it, and the check that every entry in it still names a
// message that fits the reason it was listed for.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "records/userbasecodec.h"
#include "tests/support/testsupport.h"

namespace qb::test {

struct StoredBase {
  std::vector<MailEntry> general;
  std::vector<std::pair<std::string, std::vector<MailEntry>>> users;
  bool operator==(const StoredBase&) const = default;
};

StoredBase readStoredBase(const std::string& bytes);

// The reasons a message is listed: the board's configuration as the check needs it.
struct ListingRules {
  std::map<int16_t, std::string> areaDirs; // area number -> directory below the board
  std::vector<std::pair<std::string, std::string>> alerts;   // watcher, watched
  std::vector<std::pair<std::string, std::string>> generals; // sender, addressee
};

// One line for each entry whose message is missing or no longer fits: a user's entry
// must name a message to him or to a name he watches, a general entry one that
// matches a general pair. Empty when every entry holds.
std::vector<std::string> entriesThatDoNotHold(const ScratchDir& board,
                                              const StoredBase& base,
                                              const ListingRules& rules);

} // namespace qb::test
