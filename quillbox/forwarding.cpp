#include "quillbox/forwarding.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "common/boardrecords.h"
#include "common/crc32.h"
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
  // LOCAL: the mail processor exports only the netmail that originates here.
  copy.attribute = kAttrPrivate | kAttrKillSent | kAttrLocal;
  if (rule.move == 0)
    copy.attribute |= kAttrReceived;
  if (rule.crash == 1)
    copy.attribute |= kAttrCrash;
  return copy;
}

struct TextLine {
  std::string_view body; // without its line end
  std::string_view end;  // CR, CR LF, a lone LF, or nothing at the end of the text
};

std::vector<TextLine> splitLines(std::string_view text) {
  std::vector<TextLine> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      lines.push_back({text.substr(at), {}});
      break;
    }
    size_t endLength =
        text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
    lines.push_back({text.substr(at, end - at), text.substr(end, endLength)});
    at = end + endLength;
  }
  return lines;
}

// The value of a kludge line ^A<name>, behind its blank or colon; empty when the line
// is not that kludge.
std::optional<std::string_view> kludgeValue(std::string_view body,
                                            std::string_view name) {
  if (body.size() <= name.size() || body[0] != '\x01' ||
      body.substr(1, name.size()) != name)
    return std::nullopt;
  std::string_view rest = body.substr(1 + name.size());
  if (!rest.empty() && rest[0] != ' ' && rest[0] != ':')
    return std::nullopt;
  size_t start = rest.find_first_not_of(": ");
  return start == std::string_view::npos ? std::string_view{} : rest.substr(start);
}

// The zone of an address "zone:net/node...", empty when it names none.
std::optional<unsigned> zoneOf(std::string_view address) {
  size_t colon = address.find(':');
  if (colon == 0 || colon == std::string_view::npos || colon > 5)
    return std::nullopt;
  unsigned zone = 0;
  for (char c : address.substr(0, colon)) {
    if (c < '0' || c > '9')
      return std::nullopt;
    zone = zone * 10 + static_cast<unsigned>(c - '0');
  }
  return zone <= 65535 ? std::optional(zone) : std::nullopt;
}

// The zone in which the source arrived here: its INTL's first zone, else the zone of
// its MSGID's address. Stored echomail (a leading AREA: line) tells nothing by its
// MSGID: that is the zone of its author, who may be anywhere.
std::optional<unsigned> arrivalZone(const std::vector<TextLine>& lines) {
  std::optional<unsigned> fromMsgid;
  bool msgidSeen = false;
  bool echomail = !lines.empty() && lines.front().body.starts_with("AREA:");
  for (const TextLine& line : lines) {
    if (auto intl = kludgeValue(line.body, "INTL"))
      return zoneOf(*intl);
    if (auto msgid = kludgeValue(line.body, "MSGID"); msgid && !msgidSeen) {
      fromMsgid = zoneOf(*msgid);
      msgidSeen = true;
    }
  }
  return echomail ? std::nullopt : fromMsgid;
}

// What the copy holds: its header, the source's text as the copy carries it, and the
// trailer that names this system. How the copy comes onto the disk is writeCopy's.
std::string copyContent(const MessageHeader& copy, std::string_view sourceText,
                        const NetmailRule& rule, const MailSysRecord& mailSys) {
  auto head = encodeMessageHeader(copy);
  std::string bytes(head.begin(), head.end());
  CopyRoute route{mailSys.ownNet, mailSys.ownNode, rule.net, rule.node};
  bytes += readdressedText(forwardedText(sourceText), route);
  bytes += formatText("----\r\n * Forwarded by Quillbox 2.06! on %d/%d\r\n",
                      mailSys.ownNet, mailSys.ownNode);
  return bytes;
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

std::string readdressedText(std::string_view text, const CopyRoute& route) {
  std::vector<TextLine> lines = splitLines(text);
  std::optional<unsigned> zone = arrivalZone(lines);
  std::string ownAddress = formatText("%d/%d", route.ownNet, route.ownNode);
  if (zone)
    ownAddress = formatText("%u:", *zone) + ownAddress;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    if (i == 0 && line.body.starts_with("AREA:"))
      continue;
    if (kludgeValue(line.body, "FMPT") || kludgeValue(line.body, "TOPT"))
      continue;
    if (kludgeValue(line.body, "INTL")) {
      if (zone)
        out += formatText("\x01INTL %u:%d/%d ", *zone, route.destNet, route.destNode) +
               ownAddress;
      else
        continue;
    } else if (auto msgid = kludgeValue(line.body, "MSGID")) {
      out += formatText("\x01MSGID: %s %08x", ownAddress.c_str(), crc32(*msgid));
    } else {
      out += line.body;
    }
    out += line.end;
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
  std::string copyBytes = copyContent(copy, text, rule, state.mailSys);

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
