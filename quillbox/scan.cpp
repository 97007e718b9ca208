#include "quillbox/scan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <vector>

#include "common/crc32.h"
#include "common/msgrange.h"
#include "common/names.h"
#include "common/text.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "quillbox/forwarding.h"
#include "quillbox/state.h"
#include "quillbox/usermailbase.h"

namespace qb {
namespace {

constexpr int kNoAlert = -1;

// The 190-byte header of an open message; a file shorter than that gives zeros for
// the bytes it lacks.
MessageHeader readHeader(File& file) {
  std::array<uint8_t, MessageHeader::kSize> head{};
  size_t got = file.read(head);
  return decodeMessageHeader(std::span(head).first(got));
}

void readCurrentHeader(QuillboxState& state, File& file) {
  state.currentHeader = readHeader(file);
}

bool isReceived(const MessageHeader& header) {
  return (header.attribute & kAttrReceived) != 0;
}

// What tells one message from another stored later under its number: its sender,
// addressee, subject and date texts (and, beside them, the file's length). A tosser
// that reuses a number, or a pack that moves another message under it, would have to
// repeat all four, to the second of the date.
uint32_t headerDigest(const MessageHeader& header) {
  uint32_t crc = 0;
  for (std::string_view text : {header.fromName.text(), header.toName.text(),
                                header.subject.text(), header.dateText.text()}) {
    crc = crc32(text, crc);
    crc = crc32(std::string_view("\0", 1), crc);
  }
  return crc;
}

// What AREASCAN.CTL keeps of a message, taken when it is read anyway: the area's
// last message need not be opened again to store the progress.
struct LastMessage {
  uint16_t number = 0;
  uint32_t headerDigest = 0;
  uint32_t fileLength = 0;
  std::string toName;
};

LastMessage lastMessageOf(uint16_t number, const MessageHeader& header,
                          const File& file) {
  return {number, headerDigest(header), static_cast<uint32_t>(file.size()),
          std::string(header.toName.text())};
}

// How many of the numbers lie from 1 to `last`.
uint16_t countUpTo(const std::vector<uint16_t>& numbers, uint16_t last) {
  auto from = std::upper_bound(numbers.begin(), numbers.end(), uint16_t{0});
  auto to = std::upper_bound(numbers.begin(), numbers.end(), last);
  return static_cast<uint16_t>(to > from ? to - from : 0);
}

// AREASCAN.CTL's record of this area, when it describes the stored progress.
const AreaScanRecord* previousRecord(const QuillboxState& state, size_t areaIndex) {
  if (areaIndex >= state.previousScan.size())
    return nullptr;
  const AreaScanRecord& previous = state.previousScan[areaIndex];
  if (previous.area != state.control.header.areaList[areaIndex] ||
      previous.lastMsgNumber != state.control.areas[areaIndex].lastMsgNumber)
    return nullptr;
  return &previous;
}

// True when the area's stored progress no longer fits its messages: the last message
// examined is gone or now has another addressee (compared exactly, case included).
// With AREASCAN.CTL's record also when another message stands under its number, or
// a message below it has gone or come.
bool needsRecompile(QuillboxState& state, size_t areaIndex,
                    const std::vector<uint16_t>& numbers, LastMessage& last) {
  const AreaRecord& record = state.control.areas[areaIndex];
  auto file = openBoardFile(state.files,
                            messageFileName(record.msgPath.text(), record.lastMsgNumber),
                            OpenMode::read);
  if (!file)
    return true;
  readCurrentHeader(state, *file);
  last = lastMessageOf(record.lastMsgNumber, state.currentHeader, *file);
  if (state.currentHeader.toName.text() != record.lastToName.text())
    return true;
  const AreaScanRecord* previous = previousRecord(state, areaIndex);
  if (!previous)
    return false;
  if (countUpTo(numbers, record.lastMsgNumber) != previous->messageCount)
    return true;
  return (previous->flags & kLastMessageRead) != 0 &&
         (last.headerDigest != previous->headerDigest ||
          last.fileLength != previous->fileLength);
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
};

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

void applyAliases(QuillboxState& state, const RuleNames& rules, File& file) {
  for (size_t j = 0; j < rules.aliased.size(); ++j)
    if (sameName(state.currentHeader.toName.text(), rules.aliased[j]))
      switchAlias(state, file, j);
}

int alertFor(std::string_view toName, const RuleNames& rules) {
  int found = kNoAlert;
  for (size_t j = 0; j < rules.watched.size(); ++j)
    if (sameName(toName, rules.watched[j]))
      found = static_cast<int>(j);
  return found;
}

// Applies the netmail rules in order; true when one of them deleted the message.
bool applyForwarding(QuillboxState& state, const RuleNames& rules, File& file,
                     std::string_view fileName, const AreaScan& area,
                     std::string_view toName) {
  if (area.isNetmail)
    return false;
  for (size_t k = 0; k < rules.forwarded.size(); ++k) {
    // A forwarding that keeps the source leaves the addressee as it was, with RECV.
    if (rules.forwarded[k].empty() || !sameName(toName, rules.forwarded[k]) ||
        isReceived(state.currentHeader))
      continue;
    // Forwarding closes the message: a later rule has nothing left to act on, least
    // of all a deleted file or a copy that could not be written.
    if (!file.isOpen())
      break;
    if (forwardNetmail(state, file, k, fileName, area.index))
      return true;
  }
  return false;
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

// Examines message N; true when forwarding moved it away, so that its file is gone.
// The area's highest message, which the progress stores, leaves its digest in `last`.
bool examineMessage(QuillboxState& state, const RuleNames& rules, const AreaScan& area,
                    uint16_t number, uint16_t highest, LastMessage& last) {
  std::string fileName = messageFileName(area.msgPath, number);
  auto file = openBoardFile(state.files, fileName, OpenMode::readWrite);
  if (!file)
    return false;
  showNumber(state.console, number);
  readCurrentHeader(state, *file);
  if (state.control.header.showReceived == 0 && isReceived(state.currentHeader)) {
    if (number == highest)
      last = lastMessageOf(number, state.currentHeader, *file);
    return false;
  }
  applyAliases(state, rules, *file);
  std::string_view toName = state.currentHeader.toName.text();
  int alert = alertFor(toName, rules);
  // A moved message is recorded nowhere here: its number is gone. Its copy is a new
  // message of the netmail area, scanned last, which records it for its addressee,
  // its watcher and the general list alike.
  if (applyForwarding(state, rules, *file, fileName, area, toName))
    return true;
  toName = state.currentHeader.toName.text();
  // A message that forwarding kept has been changed behind the header read: only an
  // untouched one (or one whose alias was switched in place) gives its digest here.
  if (number == highest && file->isOpen())
    last = lastMessageOf(number, state.currentHeader, *file);
  bool general = isGeneral(state.currentHeader, toName, rules);
  uint16_t flags = static_cast<uint16_t>(state.currentHeader.attribute & kEntryFlagMask);
  addMailEntry(state, toName, area.number, number, flags, area.recompile, general);
  if (alert != kNoAlert)
    addMailEntry(state, rules.watchers[static_cast<size_t>(alert)], area.number, number,
                 flags, area.recompile, false);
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

// Stores the area's progress: the last message examined that is still there, so that
// a message that forwarding moved away from the top leaves no number for the next
// update to trip over, and a tosser's next message, numbered above what is left, is
// examined. AREASCAN.CTL's record keeps what tells that message from another.
void storeProgress(QuillboxState& state, size_t areaIndex,
                   const std::vector<uint16_t>& numbers,
                   const std::vector<uint16_t>& movedAway, uint16_t running,
                   const LastMessage& known, std::string_view titleName) {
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
  std::string lastTo(state.currentHeader.toName.text());
  if (last > 0 && known.number == last) {
    lastTo = known.toName;
    scan.flags = kLastMessageRead;
    scan.headerDigest = known.headerDigest;
    scan.fileLength = known.fileLength;
  } else if (last > 0) {
    if (auto file = openBoardFile(
            state.files, messageFileName(record.msgPath.text(), last), OpenMode::read)) {
      MessageHeader header = readHeader(*file);
      LastMessage read = lastMessageOf(last, header, *file);
      lastTo = read.toName;
      scan.flags = kLastMessageRead;
      scan.headerDigest = read.headerDigest;
      scan.fileLength = read.fileLength;
    }
  }
  // Zeros behind the name: nothing of an earlier, longer name stays in QUILLBOX.CTL.
  record.lastToName = {};
  record.lastToName.set(lastTo);
  state.areaScan[areaIndex] = scan;
}

// Scans one area from behind its stored progress; true when a number was examined or
// the stored progress moved.
bool scanArea(QuillboxState& state, const RuleNames& rules, size_t areaIndex) {
  AreaRecord& record = state.control.areas[areaIndex];
  int16_t area = state.control.header.areaList[areaIndex];
  // The directory is read once here; every file of the area is matched from that.
  std::vector<uint16_t> numbers = findMessageNumbers(state.files, record.msgPath.text());
  std::string titleName = titleNameOf(state, record.msgPath.text());
  MessageRange range = rangeOf(numbers);
  uint16_t before = record.lastMsgNumber;
  uint16_t running = record.lastMsgNumber;
  bool recompile = false;
  LastMessage last;
  if (running == 0) {
    write(state.console, formatText("\r\x1b[K\rCompiling area %2d :    ", area));
  } else {
    recompile = needsRecompile(state, areaIndex, numbers, last);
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
  AreaScan scan{areaIndex, area, record.msgPath.text(),
                sameName(record.msgPath.text(), state.mailSys.netmailPath), recompile};
  bool examined = false;
  std::vector<uint16_t> movedAway;
  // What the check read of the last message holds only while no rule has been at it.
  if (running < range.highest)
    last = {};
  while (running < range.highest) {
    examined = true;
    ++running;
    if (examineMessage(state, rules, scan, running, range.highest, last))
      movedAway.push_back(running);
  }
  storeProgress(state, areaIndex, numbers, movedAway, running, last, titleName);
  return examined || record.lastMsgNumber != before;
}

} // namespace

bool scanAreas(QuillboxState& state) {
  // 1.msg is the highwater mark of many mail processors, which never export it and
  // may overwrite it: the first copy in an empty netmail area is 2.msg.
  state.netmailHigh = std::max<uint16_t>(
      findMessageRange(state.files, state.mailSys.netmailPath).highest, 1);
  write(state.console, "\n");
  size_t areas = areaCount(state.control.header.areaList).value_or(0);
  RuleNames rules = ruleNamesOf(state.control);
  bool changed = false;
  for (size_t i = 0; i < areas; ++i)
    changed = scanArea(state, rules, i) || changed;
  dropEmptyUsers(state.base);
  write(state.console, "\n\nAreas were accessed in the following order:\n");
  for (size_t i = 0; i < areas; ++i)
    write(state.console, formatText("%2d ", state.control.header.areaList[i]));
  return changed;
}

} // namespace qb
