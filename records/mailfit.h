// Whether a stored message is still the mail that an entry of USERBASE.CTL was
// recorded for. The entries name messages by number, and a board that packs or purges
// an area gives the numbers to other messages: until the next update has scanned the
// area again, an entry may name a message to someone else.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/controlcodec.h"
#include "records/messageheader.h"

namespace qb {

// The rules of QUILLBOX.CTL by which the scan records a message for a user or as
// general mail, each list in its configured order.
struct MailRules {
  std::vector<NamePair> aliases;  // an alias, then the user's own name
  std::vector<NamePair> alerts;   // the user told, then the addressee watched
  std::vector<NamePair> generals; // a sender, then an addressee
};

// The addressee as the scan leaves it once the alias pairs have been applied in their
// order, each comparing against the name an earlier one put in.
std::string afterAliases(std::span<const NamePair> aliases, std::string_view toName);

// Whether the scan records the message for `user`: its addressee is he, or a name
// that the alias pairs turn into his, or the addressee that an alert pair watches for
// him (the last pair that watches it, as the scan decides). A message not yet scanned
// still bears the alias that the scan will switch, one scanned bears the name it put
// in: both spellings are taken.
bool isMailOf(const MailRules& rules, std::string_view user, const MessageHeader& header);

// Whether the scan records the message as general mail: a general pair names its
// sender and its addressee (as it stands, or as the alias pairs turn it).
bool isGeneralMail(const MailRules& rules, const MessageHeader& header);

} // namespace qb
