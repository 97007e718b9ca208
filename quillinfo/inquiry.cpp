#include "quillinfo/inquiry.h"

#include <algorithm>
#include <set>
#include <utility>

#include "board/areascanfile.h"
#include "board/messagefile.h"
#include "platform/console.h"
#include "quillnote/callermail.h"
#include "quillnote/notice.h"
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

// The notice quillnote would write for him now, from the same tables.
std::string noticeFor(QuillinfoState& state, const StoredUser* record) {
  QuillnoteState note;
  note.header = state.control.header;
  note.areas = state.control.areas;
  note.baseHeader = state.baseHeader;
  note.generalMail = state.general;
  // The names the titles are found under, taken as quillnote takes them.
  note.areaScan = readAreaScanHints(state.files);
  note.callerFound = record != nullptr;
  if (record) {
    note.callerName = record->name;
    note.callerMail = record->entries;
    buildAreaMailTable(note);
  }
  // The notice's console notes (a sysop text that is missing) are not the caller's.
  Console quiet = memoryConsole();
  return noticeText(NoticeStyle::plain, quiet, state.files, note, note.callerFound);
}

// The name a message's addressee becomes through the alias pairs, in their order, as
// the scan rewrites it.
std::string afterAliases(const ControlFile& control, std::string_view toName) {
  std::string name(toName);
  for (const NamePair& pair : control.aliases)
    if (sameName(name, pair.firstName.text()))
      name = std::string(pair.secondName.text());
  return name;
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

struct Asked {
  QuillinfoState& state;
  std::string_view name;
  const StoredUser* record;
  bool boardUser;
  std::set<MessageKey> hisEntries; // every entry of his record, shown or not
  std::set<MessageKey> listed;     // what his notice lists

  // Why a message addressed to him (perhaps under an alias) is not listed.
  std::pair<Reason, std::string> reasonFor(const AreaView& area, uint16_t number,
                                           const MessageHeader& header) const {
    const ControlFile& control = state.control;
    if (!area.configured)
      return {Reason::areaNotConfigured,
              formatText("area %d is not configured: QUILLBOX.CNF's areas line does "
                         "not name it",
                         area.number)};
    if (hisEntries.contains({area.number, number}))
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
    if (!boardUser && !record)
      return {Reason::notAUser, "not a user of the board at the last compile: mail to "
                                "him is dropped (a compile after he joined lists it)"};
    bool received = (header.attribute & kAttrReceived) != 0;
    if (const NetmailRule* rule =
            forwardingRule(control, area, afterAliases(control, header.toName.text()));
        rule && rule->move == 0 && received)
      return {Reason::forwarded,
              formatText("forwarded to %d/%d: the message stays here, marked received",
                         rule->net, rule->node)};
    if (received && control.header.showReceived == 0)
      return {Reason::received, "received: received messages are left out"};
    return {Reason::notRecorded, "examined, but not in his list: it has changed since "
                                 "it was examined (a compile lists it)"};
  }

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
          !sameName(to, name) && sameName(afterAliases(state.control, to), name);
      if (!sameName(to, name) && !hisAlias)
        continue;
      auto [reason, detail] = reasonFor(area, number, *header);
      if (hisAlias)
        detail += "; addressed to \"" + std::string(to) + "\", his alias";
      out.push_back({area.number, number, *header, reason, std::move(detail)});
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
  inquiry.notice = noticeFor(state, record);

  Asked asked{state, name, record, inquiry.boardUser, {}, {}};
  if (record) {
    for (const EntryView& view : viewsOf(state, record->entries, false)) {
      asked.hisEntries.insert({view.entry.area, view.entry.number});
      if (view.shown)
        inquiry.listed.push_back(view);
    }
    for (const EntryView& view : viewsOf(state, state.general, true))
      if (view.shown)
        inquiry.listed.push_back(view);
  }
  // In the notice's order: by area, his own entries before the general ones.
  std::stable_sort(
      inquiry.listed.begin(), inquiry.listed.end(),
      [](const EntryView& a, const EntryView& b) { return a.entry.area < b.entry.area; });
  for (const EntryView& view : inquiry.listed)
    asked.listed.insert({view.entry.area, view.entry.number});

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
  case Reason::notRecorded:
    break;
  }
  return "not-recorded";
}

} // namespace qb
