#include "quillbox/forwarding.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "board/diagnostics.h"
#include "board/filesource.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/numberedfile.h"
#include "platform/replacement.h"
#include "quillbox/state.h"
#include "records/boardrecords.h"
#include "records/crc32.h"
#include "records/text.h"
#include "records/version.h"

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

Status writeHeaderAtStart(File& file, const MessageHeader& header) {
  auto bytes = encodeMessageHeader(header);
  Status moved = file.seek(0);
  return moved ? file.write(bytes) : moved;
}

// Everything behind the source's header. A read that fails ends the run.
std::string readText(File& file, std::string_view name) {
  auto size = file.size();
  if (!size)
    endUnread(name, size.error());
  if (*size <= static_cast<int64_t>(MessageHeader::kSize))
    return {};
  if (Status moved = file.seek(MessageHeader::kSize); !moved)
    endUnread(name, moved.error());
  std::string text(static_cast<size_t>(*size) - MessageHeader::kSize, '\0');
  size_t got = readOrEnd(file, name,
                         std::span(reinterpret_cast<uint8_t*>(text.data()), text.size()));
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
// trailer that names this system. How the copy comes onto the disk is
// createNumberedFile's.
std::string copyContent(const MessageHeader& copy, std::string_view sourceText,
                        const NetmailRule& rule, const MailSysRecord& mailSys) {
  auto head = encodeMessageHeader(copy);
  std::string bytes(head.begin(), head.end());
  CopyRoute route{mailSys.ownNet, mailSys.ownNode, rule.net, rule.node};
  bytes += readdressedText(forwardedText(sourceText), route);
  bytes += formatText("----\r\n * Forwarded by Quillbox %s! on %d/%d\r\n", kVersionText,
                      mailSys.ownNet, mailSys.ownNode);
  return bytes;
}

// Closes the source after it was written to; a close that reports a failure is said.
void closeWritten(QuillboxState& state, File& message, std::string_view sourceName) {
  if (Status closed = message.close(); !closed)
    warn(state.diagnostics, fileProblem(sourceName, message.hostPath(), closed.error()) +
                                "; its last change may be lost");
}

// The kept source with its received mark and the trailer that says where it went,
// behind its last byte (its terminating NUL included), written whole beside it; it
// takes the source's place when committed, in one rename: a kill leaves the source
// marked and with its trailer, or as it was. Fails when it cannot be written.
Result<Replacement> markedSource(File& message, const MessageHeader& source,
                                 const NetmailRule& rule, std::string_view text) {
  MessageHeader kept = source;
  kept.attribute |= kAttrReceived;
  std::string note =
      formatText("----\r\n * Has been forwarded to %d/%d by Quillbox %s!\r\n", rule.net,
                 rule.node, kVersionText);
  auto replacement = Replacement::begin(message.hostPath());
  if (!replacement)
    return replacement;
  auto head = encodeMessageHeader(kept);
  Status written = replacement->write(head);
  if (written)
    written = replacement->write(asBytes(text));
  if (written)
    written = replacement->write(asBytes(note));
  if (written)
    written = replacement->finish();
  if (!written)
    return written.error();
  return replacement;
}

// A failure of forwarding as the console and the error stream tell it.
struct ForwardingFailure {
  std::string line;    // on the console
  std::string warning; // on the error stream
};

ForwardingFailure notMarked(std::string_view sourceName, const std::string& hostPath,
                            const Error& error) {
  return {formatText("\nCould not mark %.*s as forwarded.\n",
                     static_cast<int>(sourceName.size()), sourceName.data()),
          fileProblem(sourceName, hostPath, error)};
}

// What becomes of the source at the end of forwarding.
enum class SourceEnd { kept, deleted };

// The one way out of forwarding once the source has been read: the source closed and,
// by a rule that moves, deleted; the console's note wiped; what failed told. True when
// the source is gone.
bool endForwarding(QuillboxState& state, File& message, std::string_view sourceName,
                   SourceEnd end, std::optional<ForwardingFailure> failure) {
  std::string hostPath = end == SourceEnd::deleted ? message.hostPath() : std::string();
  closeWritten(state, message, sourceName);
  bool removed = false;
  if (end == SourceEnd::deleted) {
    // The removal is made durable with the run's other changes, before its commit: a
    // source that came back after a power cut would stand behind the scanned progress.
    Status deleted = state.changedMessages.aboutToChange(hostPath, sourceName);
    if (deleted)
      deleted = removeBoardFile(state.files, sourceName);
    removed = deleted.ok();
    if (!deleted)
      failure = {formatText("\nCould not delete %.*s after forwarding it.\n",
                            static_cast<int>(sourceName.size()), sourceName.data()),
                 fileProblem(sourceName, pathForCreate(state.files, sourceName),
                             deleted.error())};
  }
  wipeNote(state.console, kForwardingNote);
  if (failure) {
    write(state.console, failure->line);
    warn(state.diagnostics, failure->warning);
  }
  return removed;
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

void switchAlias(QuillboxState& state, MessageHeader& header, size_t pairIndex) {
  write(state.console, kSwitchingNote);
  header.toName.set(state.control.aliases[pairIndex].secondName.text());
  wipeNote(state.console, kSwitchingNote);
}

void writeSwitchedHeader(QuillboxState& state, File& message, const MessageHeader& header,
                         const MessageHeader& asRead, HeaderExtent extent,
                         std::string_view sourceName) {
  // The bytes would come out as they stand; a short header is still made whole.
  if (extent == HeaderExtent::whole && header == asRead)
    return;
  std::string hostPath = message.hostPath();
  if (Status announced = state.changedMessages.aboutToChange(hostPath, sourceName);
      !announced) {
    warn(state.diagnostics, fileProblem(sourceName, hostPath, announced.error()) +
                                "; the addressee was not switched in the file");
    return;
  }
  // Behind the header, where the caller expects the file to stand.
  Status written = writeHeaderAtStart(message, header);
  if (written)
    written = message.seek(MessageHeader::kSize);
  if (!written)
    warn(state.diagnostics, fileProblem(sourceName, hostPath, written.error()) +
                                "; the addressee was not switched in the file");
}

bool forwardNetmail(QuillboxState& state, File& message, MessageHeader& header,
                    size_t ruleIndex, std::string_view sourceName, size_t areaIndex) {
  if ((state.control.areas[areaIndex].areaType & kAreaEcho) != 0)
    return false;
  write(state.console, kForwardingNote);
  const NetmailRule& rule = state.control.netmailRules[ruleIndex];
  const MessageHeader source = header;
  std::string text = readText(message, sourceName);

  uint32_t first = state.netmailHigh + 1u;
  const std::string& netmailPath = state.mailSys.netmailPath;
  LetterCase letterCase = state.netmailCase;
  auto nameOf = [&](uint32_t n) {
    return newMessageFileName(netmailPath, static_cast<uint16_t>(n), letterCase);
  };
  std::string copyName = nameOf(first);
  MessageHeader copy = copyHeaderOf(source, rule, state.mailSys);
  std::string copyBytes = copyContent(copy, text, rule, state.mailSys);

  // A kept source is marked beside itself before the copy is made, so that only one
  // rename lies between the copy's appearance and the source's mark.
  std::optional<Replacement> marked;
  if (rule.move == 0) {
    auto made = markedSource(message, source, rule, text);
    if (!made)
      return endForwarding(state, message, sourceName, SourceEnd::kept,
                           notMarked(sourceName, message.hostPath(), made.error()));
    marked.emplace(std::move(*made));
  }

  // From the moment the copy appears to the moment its source is marked or deleted,
  // an interrupt waits: it would leave the message twice. Only a kill can, then.
  SignalFence fence;
  // A 16-bit message number has no room above 65535: such a copy cannot be numbered.
  // The copy is whole on the disk before the source is touched: whatever happens
  // afterwards, the message exists at least once.
  auto created = createNumberedFile(state.files, asBytes(copyBytes), first,
                                    std::numeric_limits<uint16_t>::max(), nameOf);
  if (!created) {
    const Error& failed = created.error();
    return endForwarding(
        state, message, sourceName, SourceEnd::kept,
        ForwardingFailure{
            formatText(
                "\nCould not write the forwarded copy %s; %.*s is left as it was.\n",
                copyName.c_str(), static_cast<int>(sourceName.size()), sourceName.data()),
            failed.is(std::errc::file_exists)
                ? copyName + " (" + absoluteHostPath(failed.path) +
                      "): no message number above it is free"
                : fileProblem(copyName, failed.path, failed)});
  }
  state.netmailHigh = static_cast<uint16_t>(created->number);
  header = copy;

  if (!marked)
    return endForwarding(state, message, sourceName, SourceEnd::deleted, std::nullopt);

  std::optional<ForwardingFailure> failure;
  if (Status committed = marked->commit(); !committed)
    failure = notMarked(sourceName, message.hostPath(), committed.error());
  return endForwarding(state, message, sourceName, SourceEnd::kept, std::move(failure));
}

} // namespace qb
