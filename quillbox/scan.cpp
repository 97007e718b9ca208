#include "quillbox/scan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "board/diagnostics.h"
#include "board/filesource.h"
#include "board/messagefile.h"
#include "board/msgrange.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/file.h"
#include "quillbox/forwarding.h"
#include "quillbox/state.h"
#include "quillbox/usermailbase.h"
#include "records/names.h"
#include "records/scanprogress.h"
#include "records/text.h"

namespace qb {
namespace {

constexpr int kNoAlert = -1;

bool isReceived(const MessageHeader& header) {
  return (header.attribute & kAttrReceived) != 0;
}

// The area's last message as a read of it found it, taken when it is read anyway: the
// progress stored at the end of the area's turn need not open it again.
struct KnownMessage {
  uint16_t number = 0;
  StoredHeader message;
};

KnownMessage knownMessageOf(uint16_t number, const MessageHeader& header, File& file,
                            std::string_view name) {
  return {number, {header, messageLengthOf(file, name)}};
}

// True when the area's stored progress no longer fits its messages (progressHolds).
// What the check read of the last message is left in `known` and `header`.
bool needsRecompile(QuillboxState& state, size_t areaIndex,
                    const std::vector<uint16_t>& numbers, MessageHeader& header,
                    KnownMessage& known) {
  const AreaRecord& record = state.control.areas[areaIndex];
  std::optional<StoredHeader> last;
  std::string name = messageFileName(record.msgPath.text(), record.lastMsgNumber);
  if (auto file = openBoardFile(state.files, name, OpenMode::read)) {
    readHeaderOrEnd(*file, name, header);
    known = knownMessageOf(record.lastMsgNumber, header, *file, name);
    last = known.message;
  }
  const AreaScanRecord* previous =
      previousScanOf(state.previousScan, areaIndex,
                     state.control.header.areaList[areaIndex], record.lastMsgNumber);
  return !progressHolds(record, previous, numbers, last);
}

// The names the rules compare with, taken out of their fields once for the scan
// instead of once for every message.
struct RuleNames {
  std::vector<std::string_view> aliased;     // each alias pair's first name
  std::vector<std::string_view> watched;     // each alert pair's second name
  std::vector<std::string_view> watchers;    // each alert pair's first name
  std::vector<std::string_view> forwarded;   // each netmail rule's name
  std::vector<std::string_view> generalTo;   // each general pair's second name
  std::vector<std::string_view> generalFrom; // each general pair's first name
};

RuleNames ruleNamesOf(const ControlFile& control) {
  RuleNames names;
  for (const NamePair& pair : control.aliases)
    names.aliased.push_back(pair.firstName.text());
  for (const NamePair& pair : control.alerts) {
    names.watched.push_back(pair.secondName.text());
    names.watchers.push_back(pair.firstName.text());
  }
  for (const NetmailRule& rule : control.netmailRules)
    names.forwarded.push_back(rule.name.text());
  for (const NamePair& pair : control.generals) {
    names.generalTo.push_back(pair.secondName.text());
    names.generalFrom.push_back(pair.firstName.text());
  }
  return names;
}

// What stays the same for every message of an area.
struct AreaScan {
  size_t index = 0;
  int16_t number = 0;
  std::string_view msgPath;
  bool isNetmail = false; // nothing is forwarded out of the netmail area
  bool recompile = false;
  // The reasons for which a message of the area could not be opened, each with the
  // messages passed over for it after the first, which was warned of by name.
  std::vector<std::pair<Error, unsigned>> unopened{};
  std::string fileName{}; // of the message in hand; its storage serves the next one
  // The area's directory on the host, whose listing the area's files are opened from
  // by number; empty where the area's text does not end in a separator (its files'
  // names then begin with the text's last part).
  std::string hostDir{};
  // The entries of the last message examined, recorded only once the next message's
  // file is open: the addressee's record and list come from memory meanwhile.
  struct PendingMail {
    bool waiting = false;
    MailUsers::Key key;
    FixedText<36> toName;
    uint16_t number = 0;
    uint16_t flags = 0;
    bool general = false;
    int alert = kNoAlert;
  } pending{};
};

// Records the entries of the message that waits, if one does, before anything else of
// the run is seen: an end of the run for a list too long comes where it would have.
void recordPendingMail(QuillboxState& state, const RuleNames& rules, AreaScan& area) {
  AreaScan::PendingMail& mail = area.pending;
  if (!mail.waiting)
    return;
  mail.waiting = false;
  // A recompile records again entries that the lists may hold already.
  Duplicates duplicates = area.recompile ? Duplicates::skipped : Duplicates::added;
  addMailEntry(state, mail.key, mail.toName.text(), area.number, mail.number, mail.flags,
               duplicates, mail.general ? EntryList::general : EntryList::user);
  if (mail.alert != kNoAlert)
    addMailEntry(state, rules.watchers[static_cast<size_t>(mail.alert)], area.number,
                 mail.number, mail.flags, duplicates, EntryList::user);
}

// "\b\b\b\b%04d": the number shown over the four places behind the area's line.
void showNumber(Console& console, uint16_t number) {
  std::array<char, 16> text{'\b', '\b', '\b', '\b'};
  std::array<char, 8> digits{};
  auto length = static_cast<size_t>(
      std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr -
      digits.data());
  size_t at = 4;
  for (size_t pad = length; pad < 4; ++pad)
    text[at++] = '0';
  std::copy_n(digits.begin(), length, text.begin() + static_cast<ptrdiff_t>(at));
  writeProgress(console, std::string_view(text.data(), at + length));
}

// Each pair compares against the name an earlier pair put in.
void applyAliases(QuillboxState& state, const RuleNames& rules, File& file,
                  MessageHeader& header, std::string_view fileName, HeaderExtent extent) {
  auto matches = [&](size_t j) {
    return sameName(header.toName.text(), rules.aliased[j]);
  };
  size_t j = 0;
  while (j < rules.aliased.size() && !matches(j))
    ++j;
  if (j == rules.aliased.size())
    return;
  const MessageHeader asRead = header;
  for (; j < rules.aliased.size(); ++j)
    if (matches(j))
      switchAlias(state, header, j);
  writeSwitchedHeader(state, file, header, asRead, extent, fileName);
}

int alertFor(std::string_view toName, const RuleNames& rules) {
  int found = kNoAlert;
  for (size_t j = 0; j < rules.watched.size(); ++j)
    if (sameName(toName, rules.watched[j]))
      found = static_cast<int>(j);
  return found;
}

// What the netmail rules did to a message.
enum class Forwarded {
  untouched,
  kept,  // a rule was at it and kept it, its header perhaps changed
  moved, // a rule deleted it
};

// Applies the netmail rules in order.
Forwarded applyForwarding(QuillboxState& state, const RuleNames& rules, File& file,
                          MessageHeader& header, std::string_view fileName,
                          const AreaScan& area, std::string_view toName) {
  Forwarded done = Forwarded::untouched;
  if (area.isNetmail)
    return done;
  for (size_t k = 0; k < rules.forwarded.size(); ++k) {
    // A forwarding that keeps the source leaves the addressee as it was, with RECV.
    if (rules.forwarded[k].empty() || !sameName(toName, rules.forwarded[k]) ||
        isReceived(header))
      continue;
    // Forwarding closes the message: a later rule has nothing left to act on, least
    // of all a deleted file or a copy that could not be written.
    if (!file.isOpen())
      break;
    if (forwardNetmail(state, file, header, k, fileName, area.index))
      return Forwarded::moved;
    done = Forwarded::kept;
  }
  return done;
}

bool isGeneral(const MessageHeader& header, std::string_view toName,
               const RuleNames& rules) {
  bool general = false;
  std::string_view fromName = header.fromName.text();
  for (size_t j = 0; j < rules.generalTo.size(); ++j)
    if (sameName(toName, rules.generalTo[j]) && sameName(fromName, rules.generalFrom[j]))
      general = true;
  return general;
}

// A number without a file is a gap in the numbering, as every board has them; a file
// that is there but cannot be written is the sysop's to know of. One reason is told
// once an area, with the file it was first met at; the others it kept out are counted
// (warnUnopenedRest): a board whose files all refuse is told in a few lines.
void warnUnopened(QuillboxState& state, AreaScan& area, const std::string& fileName,
                  const Error& error) {
  if (error.missing())
    return;
  for (auto& [reason, more] : area.unopened)
    if (reason.code == error.code && reason.refusal == error.refusal) {
      ++more;
      return;
    }
  area.unopened.emplace_back(error, 0);
  std::string host =
      findExisting(state.files, fileName).value_or(hostPathOf(state.files, fileName));
  warn(state.diagnostics, namedFile(fileName, host) + ": " + error.text() +
                              "; the scan passes the message over");
}

void warnUnopenedRest(QuillboxState& state, const AreaScan& area) {
  for (const auto& [reason, more] : area.unopened)
    if (more > 0)
      warn(state.diagnostics,
           formatText("area %d: %u more message%s passed over for the same reason (%s)",
                      area.number, more, more == 1 ? "" : "s", reason.text().c_str()));
}

// Message N of the area, opened from the area's listing where that tells, else by its
// board name.
Result<File> openAreaMessage(QuillboxState& state, const AreaScan& area,
                             uint16_t number) {
  if (!area.hostDir.empty()) {
    auto listed =
        openListedMessage(state.files, area.hostDir, number, OpenMode::readWrite);
    if (listed)
      return std::move(*listed);
  }
  return openBoardFile(state.files, area.fileName, OpenMode::readWrite);
}

// Examines message N, whose header is read into `header` and changed there by the
// rules; true when forwarding moved it away, so that its file is gone. The area's
// highest message, which the progress stores, leaves what it is in `known`.
bool examineMessage(QuillboxState& state, const RuleNames& rules, AreaScan& area,
                    uint16_t number, uint16_t highest, MessageHeader& header,
                    KnownMessage& known) {
  setMessageFileName(area.fileName, area.msgPath, number);
  const std::string& fileName = area.fileName;
  if (area.pending.waiting && !area.pending.general)
    state.base.users.prefetchTarget(area.pending.key);
  auto file = openAreaMessage(state, area, number);
  recordPendingMail(state, rules, area);
  if (!file) {
    warnUnopened(state, area, fileName, file.error());
    return false;
  }
  showNumber(state.console, number);
  HeaderExtent extent = readHeaderOrEnd(*file, fileName, header);
  if (state.control.header.showReceived == 0 && isReceived(header)) {
    if (number == highest)
      known = knownMessageOf(number, header, *file, fileName);
    return false;
  }
  applyAliases(state, rules, *file, header, fileName, extent);
  std::string_view toName = header.toName.text();
  // The addressee's lookup waits on memory on a board of many users: its loads begin
  // here, and come while the rules are applied, this file is closed and the next one
  // opened (recordPendingMail).
  MailUsers::Key addressee = MailUsers::keyOf(toName);
  state.base.users.prefetchSlot(addressee);
  int alert = alertFor(toName, rules);
  // A moved message is recorded nowhere here: its number is gone. Its copy is a new
  // message of the netmail area, scanned last, which records it for its addressee,
  // its watcher and the general list alike.
  Forwarded forwarded =
      applyForwarding(state, rules, *file, header, fileName, area, toName);
  if (forwarded == Forwarded::moved)
    return true;
  // A message that forwarding kept has been changed behind the header read: only an
  // untouched one (or one whose alias was switched in place) tells what it is here.
  if (number == highest && file->isOpen())
    known = knownMessageOf(number, header, *file, fileName);
  if (forwarded == Forwarded::kept) {
    toName = header.toName.text();
    addressee = MailUsers::keyOf(toName);
  }
  bool general = isGeneral(header, toName, rules);
  uint16_t flags = static_cast<uint16_t>(header.attribute & kEntryFlagMask);
  area.pending = {true, addressee, header.toName, number, flags, general, alert};
  return false;
}

// The spelling of the area's title file, from the listing just read: the notice
// writer opens it by that name, without a read of the directory of its own.
std::string titleNameOf(QuillboxState& state, std::string_view msgPath) {
  auto path = findExisting(state.files, std::string(msgPath) + "DIR.BBS");
  if (!path)
    return {};
  size_t slash = path->rfind('/');
  return slash == std::string::npos ? *path : path->substr(slash + 1);
}

void warnMissingDirectory(QuillboxState& state, size_t areaIndex) {
  std::string_view msgPath = state.control.areas[areaIndex].msgPath.text();
  if (messageDirectoryOf(state.files, msgPath))
    return;
  warn(state.diagnostics,
       formatText("area %d: the message directory %s does not exist",
                  state.control.header.areaList[areaIndex],
                  namedFile(msgPath, hostPathOf(state.files, msgPath)).c_str()));
}

// Stores the area's progress: the last message examined that is still there, so that
// a message that forwarding moved away from the top leaves no number for the next
// update to trip over, and a tosser's next message, numbered above what is left, is
// examined. AREASCAN.CTL's record keeps what tells that message from another. An area
// left with no such message keeps the addressee of the header last read (`lastRead`).
void storeProgress(QuillboxState& state, size_t areaIndex,
                   const std::vector<uint16_t>& numbers,
                   const std::vector<uint16_t>& movedAway, uint16_t running,
                   const KnownMessage& known, const MessageHeader& lastRead,
                   std::string_view titleName) {
  AreaRecord& record = state.control.areas[areaIndex];
  AreaScanRecord scan;
  scan.area = state.control.header.areaList[areaIndex];
  scan.titleName.set(titleName);
  uint16_t last = 0;
  // Both lists ascend: one walk through them, however many messages moved away.
  auto moved = movedAway.begin();
  for (uint16_t n : numbers) {
    while (moved != movedAway.end() && *moved < n)
      ++moved;
    bool gone = moved != movedAway.end() && *moved == n;
    if (n >= 1 && n <= running && !gone) {
      last = n;
      ++scan.messageCount;
    }
  }
  record.lastMsgNumber = last;
  scan.lastMsgNumber = last;
  std::optional<StoredHeader> lastMessage;
  if (last > 0 && known.number == last) {
    lastMessage = known.message;
  } else if (last > 0) {
    std::string lastName = messageFileName(record.msgPath.text(), last);
    lastMessage = readStoredHeader(state.files, lastName);
  }
  std::string lastTo(lastRead.toName.text());
  if (lastMessage) {
    lastTo = std::string(lastMessage->header.toName.text());
    scan.flags = kLastMessageRead;
    scan.headerDigest = headerDigest(lastMessage->header);
    scan.fileLength = static_cast<uint32_t>(lastMessage->fileLength);
  }
  // Zeros behind the name: nothing of an earlier, longer name stays in QUILLBOX.CTL.
  record.lastToName = {};
  record.lastToName.set(lastTo);
  state.areaScan[areaIndex] = scan;
}

// Scans one area from behind its stored progress; true when a number was examined or
// the stored progress moved. `header` is the header last read, in this area or before.
bool scanArea(QuillboxState& state, const RuleNames& rules, size_t areaIndex,
              MessageHeader& header) {
  AreaRecord& record = state.control.areas[areaIndex];
  int16_t area = state.control.header.areaList[areaIndex];
  // The directory is read once here; every file of the area is matched from that.
  std::vector<uint16_t> numbers = findMessageNumbers(state.files, record.msgPath.text());
  std::string titleName = titleNameOf(state, record.msgPath.text());
  MessageRange range = rangeOf(numbers);
  uint16_t before = record.lastMsgNumber;
  if (range.highest == 0)
    warnMissingDirectory(state, areaIndex);
  removeStaleCopies(state.files, record.msgPath.text());
  uint16_t running = record.lastMsgNumber;
  bool recompile = false;
  KnownMessage known;
  if (running == 0) {
    write(state.console, formatText("\r\x1b[K\rCompiling area %2d :    ", area));
  } else {
    recompile = needsRecompile(state, areaIndex, numbers, header, known);
    if (recompile) {
      running = 0;
      write(state.console, formatText("\r\x1b[K\rRecompiling area %2d :    ", area));
      // The rescan records again exactly the entries that still hold.
      dropAreaEntries(state.base, area);
    } else {
      write(state.console, formatText("\r\x1b[K\rUpdating area %2d :    ", area));
    }
  }
  if (running == 0 && range.lowest > 0)
    running = static_cast<uint16_t>(range.lowest - 1);
  AreaScan scan{.index = areaIndex,
                .number = area,
                .msgPath = record.msgPath.text(),
                .isNetmail = sameName(record.msgPath.text(), state.mailSys.netmailPath),
                .recompile = recompile};
  if (std::string host = hostPathOf(state.files, scan.msgPath); host.ends_with('/'))
    scan.hostDir = std::move(host);
  bool examined = false;
  std::vector<uint16_t> movedAway;
  // What the check read of the last message holds only while no rule has been at it.
  if (running < range.highest)
    known = {};
  while (running < range.highest) {
    examined = true;
    ++running;
    if (examineMessage(state, rules, scan, running, range.highest, header, known))
      movedAway.push_back(running);
  }
  recordPendingMail(state, rules, scan);
  warnUnopenedRest(state, scan);
  storeProgress(state, areaIndex, numbers, movedAway, running, known, header, titleName);
  return examined || record.lastMsgNumber != before;
}

} // namespace

bool scanAreas(QuillboxState& state) {
  size_t areas = areaCount(state.control.header.areaList).value_or(0);
  // An area whose directory cannot be read is no empty area: the run ends before any
  // message is changed, rather than drop the area's entries.
  requireReadableDirectory(state.files, state.mailSys.netmailPath);
  for (size_t i = 0; i < areas; ++i)
    requireReadableDirectory(state.files, state.control.areas[i].msgPath.text());
  // 1.msg is the highwater mark of many mail processors, which never export it and
  // may overwrite it: the first copy in an empty netmail area is 2.msg.
  state.netmailHigh = std::max<uint16_t>(
      findMessageRange(state.files, state.mailSys.netmailPath).highest, 1);
  removeStaleCopies(state.files, state.mailSys.netmailPath);
  state.netmailCase = messageLetterCase(state.files, state.mailSys.netmailPath);
  write(state.console, "\n");
  RuleNames rules = ruleNamesOf(state.control);
  // The header of the message in hand, which the rules change in place. It outlives
  // each message and area: an area left with no message to store progress at keeps
  // the addressee of the header read last, wherever that was.
  MessageHeader header;
  bool changed = false;
  for (size_t i = 0; i < areas; ++i)
    changed = scanArea(state, rules, i, header) || changed;
  dropEmptyUsers(state.base);
  write(state.console, "\n\nAreas were accessed in the following order:\n");
  for (size_t i = 0; i < areas; ++i)
    write(state.console, formatText("%2d ", state.control.header.areaList[i]));
  return changed;
}

} // namespace qb
