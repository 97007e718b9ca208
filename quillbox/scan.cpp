#include "quillbox/scan.h"

#include <algorithm>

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
                    const std::vector<uint16_t>& numbers) {
  const AreaRecord& record = state.control.areas[areaIndex];
  auto file = openBoardFile(state.files,
                            messageFileName(record.msgPath.text(), record.lastMsgNumber),
                            OpenMode::read);
  if (!file)
    return true;
  readCurrentHeader(state, *file);
  if (state.currentHeader.toName.text() != record.lastToName.text())
    return true;
  const AreaScanRecord* previous = previousRecord(state, areaIndex);
  if (!previous)
    return false;
  if (countUpTo(numbers, record.lastMsgNumber) != previous->messageCount)
    return true;
  return (previous->flags & kLastMessageRead) != 0 &&
         (headerDigest(state.currentHeader) != previous->headerDigest ||
          static_cast<uint64_t>(file->size()) != previous->fileLength);
}

void applyAliases(QuillboxState& state, File& file) {
  const auto& aliases = state.control.aliases;
  for (size_t j = 0; j < aliases.size(); ++j)
    if (sameName(state.currentHeader.toName.text(), aliases[j].firstName.text()))
      switchAlias(state, file, j);
}

int alertFor(const QuillboxState& state) {
  int found = kNoAlert;
  const auto& alerts = state.control.alerts;
  for (size_t j = 0; j < alerts.size(); ++j)
    if (sameName(state.currentHeader.toName.text(), alerts[j].secondName.text()))
      found = static_cast<int>(j);
  return found;
}

// Applies the netmail rules in order; true when one of them deleted the message.
bool applyForwarding(QuillboxState& state, File& file, std::string_view fileName,
                     size_t areaIndex) {
  std::string_view msgPath = state.control.areas[areaIndex].msgPath.text();
  if (sameName(msgPath, state.mailSys.netmailPath))
    return false;
  const auto& rules = state.control.netmailRules;
  for (size_t k = 0; k < rules.size(); ++k) {
    const MessageHeader& header = state.currentHeader;
    if (rules[k].name.empty() || !sameName(header.toName.text(), rules[k].name.text()) ||
        isReceived(header))
      continue;
    // Forwarding closes the message: a later rule has nothing left to act on, least
    // of all a deleted file or a copy that could not be written.
    if (!file.isOpen())
      break;
    if (forwardNetmail(state, file, k, fileName, areaIndex))
      return true;
  }
  return false;
}

bool isGeneral(const QuillboxState& state) {
  bool general = false;
  for (const NamePair& pair : state.control.generals)
    if (sameName(state.currentHeader.toName.text(), pair.secondName.text()) &&
        sameName(state.currentHeader.fromName.text(), pair.firstName.text()))
      general = true;
  return general;
}

// Examines message N; true when forwarding moved it away, so that its file is gone.
bool examineMessage(QuillboxState& state, size_t areaIndex, uint16_t number,
                    bool recompile) {
  const AreaRecord& record = state.control.areas[areaIndex];
  int16_t area = state.control.header.areaList[areaIndex];
  std::string fileName = messageFileName(record.msgPath.text(), number);
  auto file = openBoardFile(state.files, fileName, OpenMode::readWrite);
  if (!file)
    return false;
  write(state.console, formatText("\b\b\b\b%04d", number));
  readCurrentHeader(state, *file);
  if (state.control.header.showReceived == 0 && isReceived(state.currentHeader))
    return false;
  applyAliases(state, *file);
  int alert = alertFor(state);
  // A moved message is recorded nowhere here: its number is gone. Its copy is a new
  // message of the netmail area, scanned last, which records it for its addressee,
  // its watcher and the general list alike.
  if (applyForwarding(state, *file, fileName, areaIndex))
    return true;
  bool general = isGeneral(state);
  uint16_t flags = static_cast<uint16_t>(state.currentHeader.attribute & kEntryFlagMask);
  std::string toName(state.currentHeader.toName.text());
  addMailEntry(state, toName, area, number, flags, recompile, general);
  if (alert != kNoAlert) {
    std::string watcher(
        state.control.alerts[static_cast<size_t>(alert)].firstName.text());
    addMailEntry(state, watcher, area, number, flags, recompile, false);
  }
  return false;
}

// Stores the area's progress: the last message examined that is still there, so that
// a message that forwarding moved away from the top leaves no number for the next
// update to trip over, and a tosser's next message, numbered above what is left, is
// examined. AREASCAN.CTL's record keeps what tells that message from another.
void storeProgress(QuillboxState& state, size_t areaIndex,
                   const std::vector<uint16_t>& numbers,
                   const std::vector<uint16_t>& movedAway, uint16_t running) {
  AreaRecord& record = state.control.areas[areaIndex];
  AreaScanRecord scan;
  scan.area = state.control.header.areaList[areaIndex];
  uint16_t last = 0;
  for (uint16_t n : numbers) {
    bool gone = std::find(movedAway.begin(), movedAway.end(), n) != movedAway.end();
    if (n >= 1 && n <= running && !gone) {
      last = n;
      ++scan.messageCount;
    }
  }
  record.lastMsgNumber = last;
  scan.lastMsgNumber = last;
  std::string_view lastTo = state.currentHeader.toName.text();
  MessageHeader header;
  if (last > 0) {
    if (auto file = openBoardFile(
            state.files, messageFileName(record.msgPath.text(), last), OpenMode::read)) {
      header = readHeader(*file);
      lastTo = header.toName.text();
      scan.flags = kLastMessageRead;
      scan.headerDigest = headerDigest(header);
      scan.fileLength = static_cast<uint32_t>(file->size());
    }
  }
  // Zeros behind the name: nothing of an earlier, longer name stays in QUILLBOX.CTL.
  std::string name(lastTo);
  record.lastToName = {};
  record.lastToName.set(name);
  state.areaScan[areaIndex] = scan;
}

// Scans one area from behind its stored progress; true when a number was examined or
// the stored progress moved.
bool scanArea(QuillboxState& state, size_t areaIndex) {
  AreaRecord& record = state.control.areas[areaIndex];
  int16_t area = state.control.header.areaList[areaIndex];
  // The directory is read once here; every file of the area is matched from that.
  std::vector<uint16_t> numbers = findMessageNumbers(state.files, record.msgPath.text());
  MessageRange range = rangeOf(numbers);
  uint16_t before = record.lastMsgNumber;
  uint16_t running = record.lastMsgNumber;
  bool recompile = false;
  if (running == 0) {
    write(state.console, formatText("\r\x1b[K\rCompiling area %2d :    ", area));
  } else {
    recompile = needsRecompile(state, areaIndex, numbers);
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
  bool examined = false;
  std::vector<uint16_t> movedAway;
  while (running < range.highest) {
    examined = true;
    ++running;
    if (examineMessage(state, areaIndex, running, recompile))
      movedAway.push_back(running);
  }
  storeProgress(state, areaIndex, numbers, movedAway, running);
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
  bool changed = false;
  for (size_t i = 0; i < areas; ++i)
    changed = scanArea(state, i) || changed;
  dropEmptyUsers(state.base);
  write(state.console, "\n\nAreas were accessed in the following order:\n");
  for (size_t i = 0; i < areas; ++i)
    write(state.console, formatText("%2d ", state.control.header.areaList[i]));
  return changed;
}

} // namespace qb
