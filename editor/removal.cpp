#include "editor/removal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "board/boardlock.h"
#include "board/createdfiles.h"
#include "board/msgrange.h"
#include "editor/editor.h"
#include "editor/screen.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/numberedfile.h"
#include "records/boardrecords.h"

namespace qb {
namespace {

// Mail processors keep 1.msg of an area as their highwater mark: they never export it
// and may write over it. A moved message never takes that number.
constexpr uint32_t kFirstFreeNumber = 2;

// The whole file as it stands; empty when it cannot be read.
std::optional<std::string> wholeFile(File& file) {
  std::string bytes;
  if (!file.readRest(bytes))
    return std::nullopt;
  return bytes;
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
  std::string definitionName = areaDefinitionName(area);
  auto definition = openBoardFile(state.files, definitionName, OpenMode::read);
  if (!definition) {
    sayAreaMissing(state);
    return false;
  }
  std::array<uint8_t, BoardAreaRecord::kSize> record{};
  size_t got = definition->read(record);
  if (definition->readError() != 0) {
    sayUnreadable(state, *definition, definitionName);
    return false;
  }
  BoardAreaRecord target = decodeBoardAreaRecord(std::span(record).first(got));
  EditLock lock = lockBoardForEdit("quillbox editor");
  if (lock.busy) {
    sayBusy(state, lock);
    return false;
  }
  // Under the lock the target's numbers are read afresh: a run may have added to it.
  UnreadDirectory unread;
  MessageRange range = findMessageRange(state.files, target.msgPath, &unread);
  if (unread.error != 0) {
    state.note = failureNote("Could not read", target.msgPath, unread.error);
    return false;
  }
  if (range.highest == UINT16_MAX) {
    state.note = "That area has no free message number";
    return false;
  }
  std::string source = messageFileOf(state, state.currentNumber);
  write(state.console, "   Moving ....");
  // The message as the file holds it now, not as it was shown.
  auto file = openBoardFile(state.files, source, OpenMode::read);
  if (!file) {
    state.note = "The message is gone; nothing was moved";
    state.messageFile.reset();
    return false;
  }
  auto bytes = wholeFile(*file);
  if (!bytes) {
    sayUnreadable(state, *file, source);
    return false;
  }
  file->closeAfterRead();
  removeStaleCopies(state.files, target.msgPath);
  LetterCase letterCase = messageLetterCase(state.files, target.msgPath);
  // An interrupt waits from the copy's appearance until its source is gone.
  SignalFence fence;
  NumberedFile copy = createNumberedFile(
      state.files, asBytes(*bytes),
      std::max<uint32_t>(range.highest + 1u, kFirstFreeNumber), UINT16_MAX,
      [&](uint32_t n) {
        return newMessageFileName(target.msgPath, static_cast<long>(n), letterCase);
      });
  if (!copy.created) {
    // The reason comes last and whole where it can: the note's room is 60 columns.
    state.note = "Not moved, the copy failed: " + errorText(copy.error);
    return false;
  }
  state.messageFile.reset();
  if (!removeBoardFile(state.files, source) && errno != ENOENT) {
    // The message now stands in both areas; it stays current here.
    state.note = failureNote("Copied; could not delete", source, errno);
    openMessage(state, state.currentNumber);
    return false;
  }
  return true;
}

bool zapMessage(EditorState& state) {
  EditLock lock = lockBoardForEdit("quillbox editor");
  if (lock.busy) {
    sayBusy(state, lock);
    return false;
  }
  std::string name = messageFileOf(state, state.currentNumber);
  state.messageFile.reset();
  if (removeBoardFile(state.files, name) || errno == ENOENT)
    return true;
  state.note = failureNote("Could not delete", name, errno);
  openMessage(state, state.currentNumber);
  return false;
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
