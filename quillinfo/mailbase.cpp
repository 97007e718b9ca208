#include "quillinfo/mailbase.h"

#include <algorithm>

#include "board/areadefinitionfile.h"
#include "board/areascanfile.h"
#include "board/filesource.h"
#include "board/messagefile.h"
#include "board/noticetext.h"
#include "records/areadefinition.h"
#include "records/fatal.h"
#include "records/names.h"
#include "records/scanprogress.h"
#include "records/userbasereader.h"

namespace qb {
namespace {

constexpr const char* kNoRoom = "\nNo room for USERBASE.CTL.  Abort!\n\n";

AreaKind kindOf(uint16_t areaType) {
  if (areaType & kAreaMatrix)
    return AreaKind::matrix;
  if (areaType & kAreaEcho)
    return AreaKind::echo;
  return AreaKind::local;
}

std::optional<std::string> titleWithoutLineEnd(BoardFiles& files,
                                               std::string_view directory) {
  auto title = directoryTitle(files, directory);
  if (title && title->ends_with('\n'))
    title->pop_back();
  return title;
}

void loadUserBase(QuillinfoState& state) {
  auto file = openIfPresent(state.files, "USERBASE.CTL");
  state.baseFound = file.has_value();
  if (!file)
    return;
  FileSource source(*file, "USERBASE.CTL");
  UserBaseReader reader(source);
  state.baseHeader = reader.header();
  state.general = withRoom(kNoRoom, reader.entries());
  while (auto record = reader.nextUser())
    state.users.push_back(
        {std::string(record->name.text()), withRoom(kNoRoom, reader.entries())});
}

// The area's directory and its messages, as the directory search finds them.
void lookAtDirectory(QuillinfoState& state, AreaView& view) {
  view.directoryFound = messageDirectoryOf(state.files, view.directory).has_value();
  view.numbers = findMessageNumbers(state.files, view.directory);
}

bool isNetmailDirectory(const QuillinfoState& state, std::string_view directory) {
  return state.mailSys && sameName(directory, state.mailSys->netmailPath);
}

} // namespace

void loadMailBase(QuillinfoState& state) {
  readWholeControlFile(state.files, state.control);
  // A file that is there but cannot be opened is no absent file: the run ends, naming
  // it, rather than answer as if the board had none.
  if (auto mail = openIfPresent(state.files, "MAIL.SYS"))
    state.mailSys = readMailSys(*mail);
  state.previousScan = readAreaScanFile(state.files, state.control);
  loadUserBase(state);
}

std::vector<AreaView> configuredAreas(QuillinfoState& state) {
  const ControlFile& control = state.control;
  size_t count = areaCount(control.header.areaList).value_or(0);
  std::vector<AreaView> views;
  for (size_t i = 0; i < count; ++i) {
    const AreaRecord& record = control.areas[i];
    AreaView view;
    view.number = control.header.areaList[i];
    view.configured = true;
    view.directory = std::string(record.msgPath.text());
    view.kind = kindOf(record.areaType);
    view.netmail = isNetmailDirectory(state, view.directory);
    view.title = titleWithoutLineEnd(state.files, view.directory);
    lookAtDirectory(state, view);
    view.lastExamined = record.lastMsgNumber;
    view.lastAddressee = std::string(record.lastToName.text());
    if (record.lastMsgNumber != 0) {
      std::optional<StoredHeader> last = readStoredHeader(
          state.files, messageFileName(view.directory, record.lastMsgNumber));
      const AreaScanRecord* previous =
          previousScanOf(state.previousScan, i, view.number, record.lastMsgNumber);
      view.rescanPending = !progressHolds(record, previous, view.numbers, last);
    }
    views.push_back(std::move(view));
  }
  return views;
}

std::vector<AreaView> otherBoardAreas(QuillinfoState& state) {
  std::vector<int16_t> numbers;
  for (const std::string& name : plainFileNames(cachedListing(state.files, ".")))
    if (auto area = areaOfDefinitionName(name))
      if (!areaPosition(state.control.header.areaList, *area))
        numbers.push_back(*area);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::vector<AreaView> views;
  for (int16_t number : numbers) {
    AreaDefinitionRead found = readAreaDefinition(state.files, number);
    if (found.outcome == AreaDefinitionRead::Outcome::unopened)
      continue;
    if (found.outcome == AreaDefinitionRead::Outcome::unreadable)
      endUnread(areaDefinitionName(number), found.error);
    const BoardAreaRecord& definition = found.definition;
    AreaView view;
    view.number = number;
    view.directory = definition.msgPath;
    view.kind = kindOf(definition.areaType);
    view.netmail = isNetmailDirectory(state, view.directory);
    view.title = titleWithoutLineEnd(state.files, view.directory);
    lookAtDirectory(state, view);
    views.push_back(std::move(view));
  }
  return views;
}

EntryView viewOf(QuillinfoState& state, const MailEntry& entry, EntryList list) {
  EntryView view;
  view.entry = entry;
  view.general = list == EntryList::general;
  view.shown = entry.number != 0 && entry.area >= 0 && entry.area < 100;
  auto position = areaPosition(state.control.header.areaList, entry.area);
  if (!position)
    return view;
  std::string_view directory = state.control.areas[*position].msgPath.text();
  auto title = state.titles.find(entry.area);
  if (title == state.titles.end())
    title = state.titles.emplace(entry.area, titleWithoutLineEnd(state.files, directory))
                .first;
  view.areaTitle = title->second;
  if (entry.number != 0)
    view.header =
        readMessageHeader(state.files, messageFileName(directory, entry.number));
  view.receivedSince = view.header && state.control.header.showReceived == 0 &&
                       (view.header->attribute & kAttrReceived) != 0 &&
                       (entry.flags & kEntryReceived) == 0;
  return view;
}

std::vector<EntryView> viewsOf(QuillinfoState& state,
                               const std::vector<MailEntry>& entries, EntryList list) {
  std::vector<EntryView> views;
  views.reserve(entries.size());
  for (const MailEntry& entry : entries)
    views.push_back(viewOf(state, entry, list));
  return views;
}

Report buildReport(QuillinfoState& state) {
  Report report;
  report.areas = configuredAreas(state);
  report.otherAreas = otherBoardAreas(state);
  report.general = viewsOf(state, state.general, EntryList::general);
  for (const StoredUser& user : state.users)
    report.users.push_back({user.name, viewsOf(state, user.entries, EntryList::user)});
  return report;
}

const char* kindName(AreaKind kind) {
  switch (kind) {
  case AreaKind::matrix:
    return "matrix";
  case AreaKind::echo:
    return "echo";
  case AreaKind::local:
    break;
  }
  return "local";
}

} // namespace qb
