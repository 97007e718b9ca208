// One caller's mail as his next notice shows it, and, for every other message of the
// board addressed to him, why it is not listed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/listedmail.h"
#include "quillinfo/mailbase.h"

namespace qb {

// Why a message addressed to the caller is not in his notice, the first that applies
// in this order.
enum class Reason {
  areaNotConfigured, // the board has the area, QUILLBOX.CNF's areas line does not
  areaNotShown,      // in his list, but a notice lists areas 0 to 99 only
  notYetScanned,     // above the area's last examined message, or the area is to be
                     // scanned again
  generalMail,       // general mail, shown only to a caller with mail of his own
  notAUser,          // his name is not in the user index of the last compile
  forwarded,         // a netmail rule forwarded it; the source stays, received
  received,          // received, and received messages are left out
  notRecorded,       // examined, yet not in his list (changed since the scan?)
  // Not a message addressed to him but an entry of his list or of the general list
  // that the notice leaves out: the message of its number is gone or is no longer the
  // mail the entry was recorded for (a pack or purge since the last update).
  staleEntry,
};

struct UnlistedMessage {
  int16_t area = 0;
  uint16_t number = 0;
  MessageHeader header;
  bool present = true; // false: no message of that number could be read
  Reason reason = Reason::notRecorded;
  std::string detail; // the reason in words, for the sysop
};

struct UserInquiry {
  std::string name;
  bool boardUser = false;            // in the user index of QUILLBOX.CTL
  std::optional<std::string> record; // his record's name in USERBASE.CTL
  std::string notice;                // QUILLBOX.BBS as quillnote would write it now
  std::vector<EntryView> listed;     // what the notice lists, in its order
  std::vector<UnlistedMessage> notListed;
};

UserInquiry inquire(QuillinfoState& state, std::string_view name);

// What the reasons need to know of the caller beside the message.
struct CallerStanding {
  bool inHisList = false; // the area and number are among his record's entries
  bool known = false;     // in the user index of the last compile, or with a record
};
struct UnlistedReason {
  Reason reason = Reason::notRecorded;
  std::string detail; // the reason in words, for the sysop
};
// Why message `number` of `area`, addressed to him or to an alias of his, is not in
// his notice: the first reason of the order above that applies.
UnlistedReason reasonFor(const ControlFile& control, const AreaView& area,
                         uint16_t number, const MessageHeader& header,
                         CallerStanding caller);
// An entry of his list or of the general list that his notice leaves out
// (leaveOutUnfitting), with the reason staleEntry and what it found in words.
UnlistedMessage staleEntryOf(const LeftOutEntry& left);

// The reason's word in the JSON document: "not-yet-scanned" and so on.
const char* reasonCode(Reason reason);

} // namespace qb
