#include "editor/removal.h"

#include <algorithm>
#include <array>

#include "common/boardrecords.h"
#include "common/createdfiles.h"
#include "common/msgrange.h"
#include "editor/editor.h"
#include "editor/screen.h"
#include "platform/boardfiles.h"
#include "platform/console.h"

namespace qb {
namespace {

// Mail processors keep 1.msg of an area as their highwater mark: they never export it
// and may write over it. A moved message never takes that number.
constexpr long kFirstFreeNumber = 2;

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
  if (!openFirstOf(state, state.currentNumber - 1, state.lowNumber - 1, -1))
    state.currentNumber = state.lowNumber;
}

void searchUp(EditorState& state) {
  if (!openFirstOf(state, state.currentNumber + 1, state.highNumber + 1, 1))
    state.currentNumber = state.highNumber;
}

} // namespace

bool moveMessage(EditorState& state, int16_t area) {
  auto definition = openBoardFile(state.files, areaDefinitionName(area), OpenMode::read);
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
  long number = std::max(range.highest + 1L, kFirstFreeNumber);
  std::string destination = newMessageFileName(
      target.msgPath, number, messageLetterCase(state.files, target.msgPath));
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

} // namespace qb
