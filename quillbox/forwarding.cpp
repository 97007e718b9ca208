#include "quillbox/forwarding.h"

#include <algorithm>
#include <limits>

#include "common/boardrecords.h"
#include "common/text.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "quillbox/state.h"

namespace qb {
namespace {

constexpr std::string_view kSwitchingNote = " Switching names.. ";
constexpr std::string_view kForwardingNote = " Forwarding.. ";
constexpr size_t kPieceLength = 99;

// Removes a transient note from the console line: back over it, blank it, back again.
void wipeNote(Console& console, std::string_view note) {
  std::string wipe;
  wipe.append(note.size(), '\b');
  wipe.append(note.size(), ' ');
  wipe.append(note.size(), '\b');
  write(console, wipe);
}

bool writeHeaderAtStart(File& file, const MessageHeader& header) {
  auto bytes = encodeMessageHeader(header);
  return file.seek(0) && file.write(bytes);
}

// Everything behind the source's header.
std::string readText(File& file) {
  int64_t size = file.size();
  if (size <= static_cast<int64_t>(MessageHeader::kSize) ||
      !file.seek(MessageHeader::kSize))
    return {};
  std::string text(static_cast<size_t>(size) - MessageHeader::kSize, '\0');
  size_t got = file.read(std::span(reinterpret_cast<uint8_t*>(text.data()), text.size()));
  text.resize(got);
  return text;
}

MessageHeader copyHeaderOf(const MessageHeader& source, const NetmailRule& rule,
                           const MailSysRecord& mailSys) {
  MessageHeader copy = source;
  copy.timesRead = 0;
  copy.origNet = mailSys.ownNet;
  copy.origNode = mailSys.ownNode;
  copy.destNet = rule.net;
  copy.destNode = rule.node;
  copy.cost = 0;
  copy.attribute = kAttrPrivate | kAttrKillSent;
  if (rule.move == 0)
    copy.attribute |= kAttrReceived;
  if (rule.crash == 1)
    copy.attribute |= kAttrCrash;
  return copy;
}

// Creates the copy and makes sure it is whole on the disk. A copy that could not be
// finished is removed again, and so is one that an interrupt cuts short: the handler
// knows its name before the file exists, until it is whole.
bool writeCopy(BoardFiles& files, const std::string& copyName, std::string_view bytes) {
  std::string path = pathForCreate(files, copyName);
  setInterruptTempFile(path.c_str());
  auto copy = File::open(path, OpenMode::createReplace);
  if (!copy) {
    setInterruptTempFile(nullptr);
    return false;
  }
  noteCreated(files, path);
  bool whole = copy->write(bytes) && copy->sync();
  copy->close();
  setInterruptTempFile(nullptr);
  if (!whole)
    removeBoardFile(files, copyName);
  return whole;
}

} // namespace

std::string forwardedText(std::string_view sourceText) {
  std::string out;
  out.reserve(sourceText.size());
  size_t at = 0;
  while (at < sourceText.size()) {
    size_t length = std::min(kPieceLength, sourceText.size() - at);
    std::string_view piece = sourceText.substr(at, length);
    if (size_t feed = piece.find('\n'); feed != std::string_view::npos)
      piece = piece.substr(0, feed + 1);
    at += piece.size();
    out.append(piece.substr(0, piece.find('\0')));
  }
  return out;
}

void switchAlias(QuillboxState& state, File& message, size_t pairIndex) {
  write(state.console, kSwitchingNote);
  state.currentHeader.toName.set(state.control.aliases[pairIndex].secondName.text());
  writeHeaderAtStart(message, state.currentHeader);
  // Behind the header, where the caller expects the file to stand.
  message.seek(MessageHeader::kSize);
  wipeNote(state.console, kSwitchingNote);
}

bool forwardNetmail(QuillboxState& state, File& message, size_t ruleIndex,
                    std::string_view sourceName, size_t areaIndex) {
  if ((state.control.areas[areaIndex].areaType & kAreaEcho) != 0)
    return false;
  write(state.console, kForwardingNote);
  const NetmailRule& rule = state.control.netmailRules[ruleIndex];
  const MessageHeader source = state.currentHeader;
  std::string text = readText(message);

  // A 16-bit message number has no room above 65535: such a copy cannot be numbered.
  bool numbered = state.netmailHigh < std::numeric_limits<uint16_t>::max();
  uint16_t number = static_cast<uint16_t>(state.netmailHigh + 1);
  std::string copyName =
      newMessageFileName(state.mailSys.netmailPath, number, state.netmailCase);
  MessageHeader copy = copyHeaderOf(source, rule, state.mailSys);
  auto copyHead = encodeMessageHeader(copy);
  std::string copyBytes(copyHead.begin(), copyHead.end());
  copyBytes += forwardedText(text);
  copyBytes += formatText("----\r\n * Forwarded by Quillbox 2.06! on %d/%d\r\n",
                          state.mailSys.ownNet, state.mailSys.ownNode);

  // The copy is written and on the disk before the source is touched: whatever
  // happens afterwards, the message exists at least once.
  if (!numbered || !writeCopy(state.files, copyName, copyBytes)) {
    message.close();
    wipeNote(state.console, kForwardingNote);
    write(state.console,
          formatText("\nCould not write the forwarded copy %s; %.*s is left as it was.\n",
                     copyName.c_str(), static_cast<int>(sourceName.size()),
                     sourceName.data()));
    return false;
  }
  state.netmailHigh = number;
  state.currentHeader = copy;

  if (rule.move != 0) {
    message.close();
    bool removed = removeBoardFile(state.files, sourceName);
    wipeNote(state.console, kForwardingNote);
    if (!removed)
      write(state.console,
            formatText("\nCould not delete %.*s after forwarding it.\n",
                       static_cast<int>(sourceName.size()), sourceName.data()));
    return removed;
  }

  MessageHeader kept = source;
  kept.attribute |= kAttrReceived;
  std::string note =
      formatText("----\r\n * Has been forwarded to %d/%d by Quillbox 2.06!\r\n", rule.net,
                 rule.node);
  // The note goes behind the last byte of the file, its terminating NUL included.
  int64_t end = std::max<int64_t>(message.size(), MessageHeader::kSize);
  bool marked =
      writeHeaderAtStart(message, kept) && message.seek(end) && message.write(note);
  message.close();
  wipeNote(state.console, kForwardingNote);
  if (!marked)
    write(state.console,
          formatText("\nCould not mark %.*s as forwarded.\n",
                     static_cast<int>(sourceName.size()), sourceName.data()));
  return false;
}

} // namespace qb
