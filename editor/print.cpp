#include "editor/print.h"

#include <algorithm>

#include "editor/editor.h"
#include "editor/screen.h"
#include "platform/printer.h"
#include "records/boardrecords.h"
#include "records/text.h"

namespace qb {
namespace {

constexpr size_t kPrintChunk = 79;

// What of the text the chunks print: each chunk up to its first NUL.
std::string chunksBeforeNul(std::string_view text) {
  std::string kept;
  while (!text.empty()) {
    size_t lineFeed = text.find('\n');
    size_t length = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
    length = std::min(length, kPrintChunk);
    std::string_view chunk = text.substr(0, length);
    kept.append(chunk.substr(0, chunk.find('\0')));
    text.remove_prefix(chunk.size());
  }
  return kept;
}

// A printer on a Linux queue neither returns the carriage on a line feed nor advances
// the paper on a carriage return: each line end becomes CR LF.
std::string withPrinterLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n' || c == '\x8d') {
      out += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

std::string firstLineSaid(std::string_view said) {
  for (;;) {
    size_t end = said.find('\n');
    std::string_view line = said.substr(0, end);
    if (line.find_first_not_of(" \t\r") != std::string_view::npos ||
        end == std::string_view::npos)
      return std::string(line);
    said.remove_prefix(end + 1);
  }
}

} // namespace

Result<std::string> printedText(EditorState& state) {
  const MessageHeader& h = state.currentHeader;
  std::string out = formatText(
      "From : %-36s%s\r\nTo   : %s\r\nSubj : %s\r\n\r\n",
      std::string(h.fromName.text()).c_str(), std::string(h.dateText.text()).c_str(),
      std::string(h.toName.text()).c_str(), std::string(h.subject.text()).c_str());
  File& file = *state.messageFile;
  std::string text;
  // Nothing of a file that could not be read, or not be put back behind its header,
  // goes to the printer.
  Status read = file.readRest(text);
  if (read)
    read = file.seek(MessageHeader::kSize);
  if (!read)
    return read.error();
  return out + withPrinterLineEnds(chunksBeforeNul(text)) + '\f';
}

void printMessage(EditorState& state) {
  auto text = printedText(state);
  if (!text) {
    sayUnreadable(state, text.error(), messageFileOf(state, state.currentNumber));
    return;
  }
  // The note is the spooler's words, or the fixed one when it gave none, whatever kept
  // the job from it.
  PrintOutcome printed = printRaw(*text);
  if (!printed)
    state.note = spoolerNote(printed.error().spoolerSaid);
}

std::string spoolerNote(std::string_view said) {
  std::string firstLine = firstLineSaid(said);
  std::string line;
  for (size_t i = 0; i < firstLine.size(); ++i) {
    auto byte = static_cast<unsigned char>(firstLine[i]);
    if (byte >= 0x80) {
      // One "?" for a whole UTF-8 character, and one for any other such byte.
      size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      size_t next = i + 1;
      while (next < firstLine.size() && next < i + length &&
             (static_cast<unsigned char>(firstLine[next]) & 0xC0) == 0x80)
        ++next;
      if (next == i + length)
        i = next - 1;
      line.push_back('?');
    } else if (byte < 0x20 || byte == 0x7F) {
      line.push_back(' ');
    } else {
      line.push_back(firstLine[i]);
    }
  }
  size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos)
    return "Nothing was printed: the spooler (lp) failed";
  line = line.substr(first, line.find_last_not_of(' ') - first + 1);
  return "Not printed: " + line;
}

} // namespace qb
