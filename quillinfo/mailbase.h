// The mail base as the inspector sees it: the compiled configuration and its areas,
// the board's other areas, and every stored entry with the message it names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/msgrange.h"
#include "quillinfo/state.h"
#include "records/messageheader.h"

namespace qb {

// Reads QUILLBOX.CTL whole, MAIL.SYS, AREASCAN.CTL and USERBASE.CTL, when they are
// there. Ends the run when QUILLBOX.CTL is missing (there is nothing to inspect) or a
// file cannot be read.
void loadMailBase(QuillinfoState& state);

enum class AreaKind { local, echo, matrix };

// An area of the board: a configured one with its scan progress, or one that a
// SYSTEMnn.BBS defines and QUILLBOX.CNF does not name.
struct AreaView {
  int16_t number = 0;
  bool configured = false;
  std::string directory; // the directory text
  AreaKind kind = AreaKind::local;
  bool netmail = false;             // MAIL.SYS's netmail directory
  std::optional<std::string> title; // DIR.BBS's first line, without its line end
  bool directoryFound = false;
  std::vector<uint16_t> numbers; // the message files, ascending
  // Configured areas only: the progress stored by the last scan, and whether the next
  // update scans the area again from its lowest message.
  uint16_t lastExamined = 0;
  std::string lastAddressee;
  bool rescanPending = false;
};

// The configured areas in scan order.
std::vector<AreaView> configuredAreas(QuillinfoState& state);
// The areas that SYSTEM.BBS and SYSTEMnn.BBS in the board's directory define and the
// area list does not hold, by ascending number.
std::vector<AreaView> otherBoardAreas(QuillinfoState& state);

// A stored entry with what it names.
struct EntryView {
  MailEntry entry;
  bool general = false;
  // The area's title and the message's header, when the area is configured and the
  // message is there.
  std::optional<std::string> areaTitle;
  std::optional<MessageHeader> header;
  // A notice lists it: a message number above 0 in an area from 0 to 99.
  bool shown = false;
  // The message has been received since it was recorded while received messages are
  // left out: the refresh after its addressee's next call drops it.
  bool receivedSince = false;
};

EntryView viewOf(QuillinfoState& state, const MailEntry& entry, EntryList list);
std::vector<EntryView> viewsOf(QuillinfoState& state,
                               const std::vector<MailEntry>& entries, EntryList list);

struct UserView {
  std::string name;
  std::vector<EntryView> entries;
};

// Everything the inspector shows of the mail base, read once for both of its forms.
struct Report {
  std::vector<AreaView> areas;      // configured, in scan order
  std::vector<AreaView> otherAreas; // the board's others
  std::vector<EntryView> general;
  std::vector<UserView> users; // in the order of USERBASE.CTL
};
Report buildReport(QuillinfoState& state);

// "local", "echo" or "matrix".
const char* kindName(AreaKind kind);

} // namespace qb
