#include "quillbox/scan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/diagnostics.h"
#include "common/filesource.h"
#include "common/msgrange.h"
#include "common/names.h"
#include "common/scanprogress.h"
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
// the bytes it lacks. A read that fails ends the run, before the state files are
// written.
MessageHeader readHeader(File& file, std::string_view name) {
  std::array<uint8_t, MessageHeader::kSize> head{};
  size_t got = file.read(head);
  endOnReadError(file, name);
  return decodeMessageHeader(std::span(head).first(got));
}

void readCurrentHeader(QuillboxState& state, File& file, std::string_view name) {
  state.currentHeader = readHeader(file, name);
}

// The length of an open message; a length the system cannot tell ends the run.
int64_t sizeOf(File& file, std::string_view name) {
  auto size = file.size();
  if (!size)
    endUnread(file, name, file.error());
  return *size;
}

bool isReceived(const MessageHeader& header) {
  return (header.attribute & kAttrReceived) != 0;
}

// True when the area's stored progress no longer fits its messages (progressHolds).
bool needsRecompile(QuillboxState& state, size_t areaIndex,
                    const std::vector<uint16_t>& numbers) {
  const AreaRecord& record = state.control.areas[areaIndex];
  std::optional<LastMessage> last;
  std::string name = messageFileName(record.msgPath.text(), record.lastMsgNumber);
  if (auto file = openBoardFile(state.files, name, OpenMode::read)) {
    readCurrentHeader(state, *file, name);
    last = LastMessage{state.currentHeader, static_cast<uint64_t>(sizeOf(*file, name))};
  }
  const AreaScanRecord* previous =
      previousScanOf(state.previousScan, areaIndex,
                     state.control.header.areaList[areaIndex], record.lastMsgNumber);
  return !progressHolds(record, previous, numbers, last);
}

void applyAliases(QuillboxState& state, File& file, std::string_view fileName) {
  const auto& aliases = state.control.aliases;
  for (size_t j = 0; j < aliases.size(); ++j)
    if (sameName(state.currentHeader.toName.text(), aliases[j].firstName.text()))
      switchAlias(state, file, j, fileName);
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

// A number without a file is a gap in the numbering, as every board has them; a file
// that is there but cannot be written is the sysop's to know of.
void warnUnopened(QuillboxState& state, const std::string& fileName, int error) {
  if (error == ENOENT || error == ENOTDIR)
    return;
  std::string host =
      findExisting(state.files, fileName).value_or(hostPathOf(state.files, fileName));
  warn(state.diagnostics, namedFile(fileName, host) + ": " + std::strerror(error) +
                              "; the scan passes the message over");
}

// Examines message N; true when forwarding moved it away, so that its file is gone.
bool examineMessage(QuillboxState& state, size_t areaIndex, uint16_t number,
                    bool recompile) {
  const AreaRecord& record = state.control.areas[areaIndex];
  int16_t area = state.control.header.areaList[areaIndex];
  std::string fileName = messageFileName(record.msgPath.text(), number);
  int error = 0;
  auto file = openBoardFile(state.files, fileName, OpenMode::readWrite, &error);
  if (!file) {
    warnUnopened(state, fileName, error);
    return false;
  }
  write(state.console, formatText("\b\b\b\b%04d", number));
  readCurrentHeader(state, *file, fileName);
  if (state.control.header.showReceived == 0 && isReceived(state.currentHeader))
    return false;
  applyAliases(state, *file, fileName);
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
    std::string lastName = messageFileName(record.msgPath.text(), last);
    if (auto file = openBoardFile(state.files, lastName, OpenMode::read)) {
      header = readHeader(*file, lastName);
      lastTo = header.toName.text();
      scan.flags = kLastMessageRead;
      scan.headerDigest = headerDigest(header);
      scan.fileLength = static_cast<uint32_t>(sizeOf(*file, lastName));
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
  if (range.highest == 0)
    warnMissingDirectory(state, areaIndex);
  removeStaleCopies(state.files, record.msgPath.text());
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
  removeStaleCopies(state.files, state.mailSys.netmailPath);
  state.netmailCase = messageLetterCase(state.files, state.mailSys.netmailPath);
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
