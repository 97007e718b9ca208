#include "quillinfo/inquiry.h"

#include <algorithm>
#include <set>
#include <utility>

#include "board/areascanfile.h"
#include "board/callermail.h"
#include "board/listedmail.h"
#include "board/messagefile.h"
#include "board/noticetext.h"
#include "platform/console.h"
#include "records/mailfit.h"
#include "records/names.h"
#include "records/text.h"

namespace qb {
namespace {

using MessageKey = std::pair<int16_t, uint16_t>;

const StoredUser* recordOf(const QuillinfoState& state, std::string_view name) {
  if (name.empty())
    return nullptr; // an empty name stands for no caller, as at a logon
  for (const StoredUser& user : state.users)
    if (sameName(user.name, name))
      return &user;
  return nullptr;
}

// What quillnote would make his notice from now: the same tables, and the same entries
// left out (returned) whose messages no longer fit.
std::vector<LeftOutEntry> noteFor(QuillinfoState& state, const StoredUser* record,
                                  NoticeMail& note) {
  note.header = state.control.header;
  note.areas = state.control.areas;
  note.rules = {state.control.aliases, state.control.alerts, state.control.generals};
  note.baseHeader = state.baseHeader;
  note.generalMail = state.general;
  // The names the titles are found under, taken as quillnote takes them.
  note.areaScan = readAreaScanHints(state.files);
  note.callerFound = record != nullptr;
  if (!record)
    return {};
  note.callerName = record->name;
  note.callerMail = record->entries;
  std::vector<LeftOutEntry> leftOut = leaveOutUnfitting(state.files, note);
  buildAreaMailTable(note);
  return leftOut;
}

std::string noticeOf(QuillinfoState& state, const NoticeMail& note) {
  // The notice's console notes (a sysop text that is missing) are not the caller's.
  Console quiet = memoryConsole();
  return noticeText(NoticeStyle::plain, quiet, state.files, note);
}

bool isGeneralPair(const ControlFile& control, const MessageHeader& header) {
  for (const NamePair& pair : control.generals)
    if (sameName(header.toName.text(), pair.secondName.text()) &&
        sameName(header.fromName.text(), pair.firstName.text()))
      return true;
  return false;
}

// The netmail rule that forwards a message of this area to this addressee, if any.
const NetmailRule* forwardingRule(const ControlFile& control, const AreaView& area,
                                  std::string_view toName) {
  if (area.netmail || area.kind == AreaKind::echo)
    return nullptr;
  for (const NetmailRule& rule : control.netmailRules)
    if (!rule.name.empty() && sameName(rule.name.text(), toName))
      return &rule;
  return nullptr;
}

// Why the notice leaves out an entry of his list or of the general list.
std::string staleDetail(const LeftOutEntry& left) {
  std::string list =
      left.list == EntryList::general ? "in the general list" : "in his list";
  const CheckedEntry& checked = left.checked;
  switch (checked.check) {
  case EntryCheck::noArea:
    return list + formatText(", but area %d is not in the area list: the notice has "
                             "no directory to look for it in and leaves it out",
                             left.entry.area);
  case EntryCheck::gone:
    return list + ", but no message of this number opens: the notice leaves it out";
  case EntryCheck::unread:
    return list + ", but the message of this number cannot be read: the notice "
                  "leaves it out";
  case EntryCheck::otherMail:
  case EntryCheck::fits:
    break;
  }
  return list + ", but the message of this number is now " +
         (left.list == EntryList::general
              ? std::string("no general mail")
              : "to \"" + std::string(checked.header->toName.text()) + "\"") +
         ": the area was packed or purged since the last update; the notice leaves it "
         "out";
}

} // namespace

UnlistedMessage staleEntryOf(const LeftOutEntry& left) {
  UnlistedMessage message;
  message.area = left.entry.area;
  message.number = left.entry.number;
  message.present = left.checked.header.has_value();
  if (left.checked.header)
    message.header = *left.checked.header;
  message.reason = Reason::staleEntry;
  message.detail = staleDetail(left);
  return message;
}

UnlistedReason reasonFor(const ControlFile& control, const AreaView& area,
                         uint16_t number, const MessageHeader& header,
                         CallerStanding caller) {
  if (!area.configured)
    return {Reason::areaNotConfigured,
            formatText("area %d is not configured: QUILLBOX.CNF's areas line does "
                       "not name it",
                       area.number)};
  if (caller.inHisList)
    return {Reason::areaNotShown, "in his list, but a notice lists areas 0 to 99 only"};
  if (area.rescanPending)
    return {Reason::notYetScanned,
            "not yet scanned: the next update scans the area again from its lowest "
            "message, since its last examined message has changed"};
  if (number > area.lastExamined)
    return {Reason::notYetScanned,
            formatText("not yet scanned: above the last examined message %u of the "
                       "area; the next update examines it",
                       static_cast<unsigned>(area.lastExamined))};
  if (isGeneralPair(control, header))
    return {Reason::generalMail,
            "general mail: a notice shows it only to a caller with mail of his own"};
  if (!caller.known)
    return {Reason::notAUser, "not a user of the board at the last compile: mail to "
                              "him is dropped (a compile after he joined lists it)"};
  bool received = (header.attribute & kAttrReceived) != 0;
  if (const NetmailRule* rule = forwardingRule(
          control, area, afterAliases(control.aliases, header.toName.text()));
      rule && rule->move == 0 && received)
    return {Reason::forwarded,
            formatText("forwarded to %d/%d: the message stays here, marked received",
                       rule->net, rule->node)};
  if (received && control.header.showReceived == 0)
    return {Reason::received, "received: received messages are left out"};
  return {Reason::notRecorded, "examined, but not in his list: it has changed since "
                               "it was examined (a compile lists it)"};
}

namespace {

struct Asked {
  QuillinfoState& state;
  std::string_view name;
  const StoredUser* record;
  bool boardUser;
  std::set<MessageKey> hisEntries; // every entry of his record, shown or not
  std::set<MessageKey> listed;     // what his notice lists

  void lookThrough(const AreaView& area, std::vector<UnlistedMessage>& out) const {
    for (uint16_t number : area.numbers) {
      if (number == 0 || listed.contains({area.number, number}))
        continue;
      auto header =
          readMessageHeader(state.files, messageFileName(area.directory, number));
      if (!header)
        continue;
      std::string_view to = header->toName.text();
      bool hisAlias =
          !sameName(to, name) && sameName(afterAliases(state.control.aliases, to), name);
      if (!sameName(to, name) && !hisAlias)
        continue;
      auto [reason, detail] =
          reasonFor(state.control, area, number, *header,
                    {.inHisList = hisEntries.contains({area.number, number}),
                     .known = boardUser || record != nullptr});
      if (hisAlias)
        detail += "; addressed to \"" + std::string(to) + "\", his alias";
      out.push_back({area.number, number, *header, true, reason, std::move(detail)});
    }
  }
};

} // namespace

UserInquiry inquire(QuillinfoState& state, std::string_view name) {
  UserInquiry inquiry;
  inquiry.name = std::string(name);
  inquiry.boardUser = isBoardUser(state.control.userIndex, name);
  const StoredUser* record = recordOf(state, name);
  if (record)
    inquiry.record = record->name;
  NoticeMail note;
  std::vector<LeftOutEntry> leftOut = noteFor(state, record, note);
  inquiry.notice = noticeOf(state, note);

  Asked asked{state, name, record, inquiry.boardUser, {}, {}};
  if (record) {
    for (const MailEntry& entry : record->entries)
      asked.hisEntries.insert({entry.area, entry.number});
    for (const EntryView& view : viewsOf(state, note.callerMail, EntryList::user))
      if (view.shown)
        inquiry.listed.push_back(view);
    for (const EntryView& view : viewsOf(state, note.generalMail, EntryList::general))
      if (view.shown)
        inquiry.listed.push_back(view);
  }
  // In the notice's order: by area, his own entries before the general ones.
  std::stable_sort(
      inquiry.listed.begin(), inquiry.listed.end(),
      [](const EntryView& a, const EntryView& b) { return a.entry.area < b.entry.area; });
  for (const EntryView& view : inquiry.listed)
    asked.listed.insert({view.entry.area, view.entry.number});

  for (const LeftOutEntry& left : leftOut)
    inquiry.notListed.push_back(staleEntryOf(left));
  for (const AreaView& area : configuredAreas(state))
    asked.lookThrough(area, inquiry.notListed);
  for (const AreaView& area : otherBoardAreas(state))
    asked.lookThrough(area, inquiry.notListed);
  return inquiry;
}

const char* reasonCode(Reason reason) {
  switch (reason) {
  case Reason::areaNotConfigured:
    return "area-not-configured";
  case Reason::areaNotShown:
    return "area-not-shown";
  case Reason::notYetScanned:
    return "not-yet-scanned";
  case Reason::generalMail:
    return "general-mail";
  case Reason::notAUser:
    return "not-a-user";
  case Reason::forwarded:
    return "forwarded";
  case Reason::received:
    return "received";
  case Reason::staleEntry:
    return "stale-entry";
  case Reason::notRecorded:
    break;
  }
  return "not-recorded";
}

} // namespace qb
