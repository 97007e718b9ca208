#include "quillbox/scan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <vector>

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

// Reads the 190-byte header of an open message into the current header; a file
// shorter than that gives zeros for the bytes it lacks.
void readCurrentHeader(QuillboxState& state, File& file) {
  std::array<uint8_t, MessageHeader::kSize> head{};
  size_t got = file.read(head);
  state.currentHeader = decodeMessageHeader(std::span(head).first(got));
}

bool isReceived(const MessageHeader& header) {
  return (header.attribute & kAttrReceived) != 0;
}

// True when the area's stored progress no longer fits its messages: the last message
// examined is gone or now has another addressee (compared exactly, case included).
bool needsRecompile(QuillboxState& state, const AreaRecord& record) {
  auto file = openBoardFile(state.files,
                            messageFileName(record.msgPath.text(), record.lastMsgNumber),
                            OpenMode::read);
  if (!file)
    return true;
  readCurrentHeader(state, *file);
  return state.currentHeader.toName.text() != record.lastToName.text();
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
                     std::string_view fileName, const AreaScan& area) {
  if (area.isNetmail)
    return false;
  for (size_t k = 0; k < rules.forwarded.size(); ++k) {
    const MessageHeader& header = state.currentHeader;
    if (rules.forwarded[k].empty() ||
        !sameName(header.toName.text(), rules.forwarded[k]) || isReceived(header))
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

bool isGeneral(const MessageHeader& header, const RuleNames& rules) {
  bool general = false;
  std::string_view toName = header.toName.text();
  std::string_view fromName = header.fromName.text();
  for (size_t j = 0; j < rules.generalTo.size(); ++j)
    if (sameName(toName, rules.generalTo[j]) && sameName(fromName, rules.generalFrom[j]))
      general = true;
  return general;
}

void examineMessage(QuillboxState& state, const RuleNames& rules, const AreaScan& area,
                    uint16_t number) {
  std::string fileName = messageFileName(area.msgPath, number);
  auto file = openBoardFile(state.files, fileName, OpenMode::readWrite);
  if (!file)
    return;
  showNumber(state.console, number);
  readCurrentHeader(state, *file);
  if (state.control.header.showReceived == 0 && isReceived(state.currentHeader))
    return;
  applyAliases(state, rules, *file);
  int alert = alertFor(state.currentHeader.toName.text(), rules);
  bool moved = applyForwarding(state, rules, *file, fileName, area);
  bool general = isGeneral(state.currentHeader, rules);
  uint16_t flags = static_cast<uint16_t>(state.currentHeader.attribute & kEntryFlagMask);
  if (!moved || general)
    addMailEntry(state, state.currentHeader.toName.text(), area.number, number, flags,
                 area.recompile, general);
  if (alert != kNoAlert)
    addMailEntry(state, rules.watchers[static_cast<size_t>(alert)], area.number, number,
                 flags, area.recompile, false);
}

// Scans one area from behind its stored progress; true when a number was examined.
bool scanArea(QuillboxState& state, const RuleNames& rules, size_t areaIndex) {
  AreaRecord& record = state.control.areas[areaIndex];
  int16_t area = state.control.header.areaList[areaIndex];
  // The directory is read once here; every file of the area is matched from that.
  MessageRange range = findMessageRange(state.files, record.msgPath.text());
  uint16_t running = record.lastMsgNumber;
  bool recompile = false;
  if (running == 0) {
    write(state.console, formatText("\r\x1b[K\rCompiling area %2d :    ", area));
  } else {
    recompile = needsRecompile(state, record);
    if (recompile) {
      running = 0;
      write(state.console, formatText("\r\x1b[K\rRecompiling area %2d :    ", area));
    } else {
      write(state.console, formatText("\r\x1b[K\rUpdating area %2d :    ", area));
    }
  }
  if (running == 0 && range.lowest > 0)
    running = static_cast<uint16_t>(range.lowest - 1);
  AreaScan scan{areaIndex, area, record.msgPath.text(),
                sameName(record.msgPath.text(), state.mailSys.netmailPath), recompile};
  bool examined = false;
  while (running < range.highest) {
    examined = true;
    ++running;
    examineMessage(state, rules, scan, running);
  }
  record.lastMsgNumber = running;
  // Zeros behind the name: nothing of an earlier, longer name stays in QUILLBOX.CTL.
  record.lastToName = {};
  record.lastToName.set(state.currentHeader.toName.text());
  return examined;
}

} // namespace

bool scanAreas(QuillboxState& state) {
  state.netmailHigh = findMessageRange(state.files, state.mailSys.netmailPath).highest;
  write(state.console, "\n");
  size_t areas = areaCount(state.control.header.areaList).value_or(0);
  RuleNames rules = ruleNamesOf(state.control);
  bool changed = false;
  for (size_t i = 0; i < areas; ++i)
    changed = scanArea(state, rules, i) || changed;
  write(state.console, "\n\nAreas were accessed in the following order:\n");
  for (size_t i = 0; i < areas; ++i)
    write(state.console, formatText("%2d ", state.control.header.areaList[i]));
  return changed;
}

} // namespace qb
