#include "editor/removal.h"

#include <array>

#include "common/boardrecords.h"
#include "common/createdfiles.h"
#include "common/msgrange.h"
#include "common/text.h"
#include "editor/editor.h"
#include "editor/screen.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/printer.h"

namespace qb {
namespace {

constexpr size_t kPrintChunk = 79;

std::string wholeFile(File& file) {
  std::string bytes(static_cast<size_t>(file.size()), '\0');
  file.seek(0);
  size_t got =
      file.read(std::span(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
  bytes.resize(got);
  return bytes;
}

// Writes the copy and pushes it to the disk; a copy that is not wholly there is
// removed again, so that the source is never deleted for a broken copy.
bool writeCopy(EditorState& state, const std::string& target, const std::string& bytes) {
  auto out = openBoardFile(state.files, target, OpenMode::createReplace);
  if (!out)
    return false;
  bool written = out->write(asBytes(bytes)) && out->sync();
  out->close();
  if (!written)
    removeBoardFile(state.files, target);
  return written;
}

void searchDown(EditorState& state) {
  for (int n = state.currentNumber - 1; n >= state.lowNumber - 1; --n)
    if (openMessage(state, static_cast<int16_t>(n)))
      return;
  state.currentNumber = state.lowNumber;
}

void searchUp(EditorState& state) {
  for (int n = state.currentNumber + 1; n <= state.highNumber + 1; ++n)
    if (openMessage(state, static_cast<int16_t>(n)))
      return;
  state.currentNumber = state.highNumber;
}

} // namespace

bool moveMessage(EditorState& state, int16_t area) {
  auto definition = openBoardFile(state.files, areaFileName(area), OpenMode::read);
  if (!definition) {
    sayAreaMissing(state);
    return false;
  }
  std::array<uint8_t, BoardAreaRecord::kSize> record{};
  size_t got = definition->read(record);
  BoardAreaRecord target = decodeBoardAreaRecord(std::span(record).first(got));
  MessageRange range = findMessageRange(state.files, target.msgPath);
  if (range.highest == UINT16_MAX) {
    state.note = "That area has no free message number";
    return false;
  }
  std::string destination = newMessageFileName(
      target.msgPath, range.highest + 1L, messageLetterCase(state.files, target.msgPath));
  std::string source = messageFileOf(state, state.currentNumber);
  write(state.console, "   Moving ....");
  std::string bytes = wholeFile(*state.messageFile);
  state.messageFile->seek(MessageHeader::kSize);
  if (!writeCopy(state, destination, bytes)) {
    state.note = "The copy could not be made; message not moved";
    return false;
  }
  state.messageFile.reset();
  removeBoardFile(state.files, source);
  return true;
}

void zapMessage(EditorState& state) {
  state.messageFile.reset();
  removeBoardFile(state.files, messageFileOf(state, state.currentNumber));
}

void stepAfterRemoval(EditorState& state) {
  if (state.currentNumber == state.highNumber) {
    state.highNumber = static_cast<int16_t>(state.highNumber - 1);
    paintHigh(state.console, state.highNumber);
    searchDown(state);
    return;
  }
  if (state.currentNumber == state.lowNumber) {
    state.lowNumber = static_cast<int16_t>(state.lowNumber + 1);
    paintLow(state.console, state.lowNumber);
    searchUp(state);
    return;
  }
  searchDown(state);
}

std::string printedText(EditorState& state) {
  const MessageHeader& h = state.currentHeader;
  std::string out = formatText(
      "From : %-36s%s\nTo   : %s\nSubj : %s\n\n", std::string(h.fromName.text()).c_str(),
      std::string(h.dateText.text()).c_str(), std::string(h.toName.text()).c_str(),
      std::string(h.subject.text()).c_str());
  File& file = *state.messageFile;
  std::string chunk;
  // A chunk ends after a line feed, after 79 bytes or at the end of the file; only the
  // part before its first NUL is printed.
  auto emit = [&] {
    out.append(chunk.substr(0, chunk.find('\0')));
    chunk.clear();
  };
  std::array<uint8_t, 4096> buffer{};
  while (size_t got = file.read(buffer)) {
    for (size_t i = 0; i < got; ++i) {
      chunk.push_back(static_cast<char>(buffer[i]));
      if (buffer[i] == 0x0A || chunk.size() == kPrintChunk)
        emit();
    }
  }
  if (!chunk.empty())
    emit();
  file.seek(MessageHeader::kSize);
  return out;
}

void printMessage(EditorState& state) {
  if (!printRaw(printedText(state)))
    state.note = "Nothing was printed: the spooler (lp) failed";
}

} // namespace qb
