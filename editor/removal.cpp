#include "editor/removal.h"

#include <algorithm>
#include <array>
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

// The whole file as it stands.
Result<std::string> wholeFile(File& file) {
  std::string bytes;
  if (Status read = file.readRest(bytes); !read)
    return read.error();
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
  auto definition = readDefinitionOf(state, area);
  if (!definition)
    return false;
  const BoardAreaRecord& target = *definition;
  EditLock lock = lockBoardForEdit("quillbox editor");
  if (!lock) {
    sayBusy(state, lock.error());
    return false;
  }
  // Under the lock the target's numbers are read afresh: a run may have added to it.
  auto read = readMessageRange(state.files, target.msgPath);
  if (!read) {
    state.note = failureNote("Could not read", target.msgPath, read.error());
    return false;
  }
  MessageRange range = *read;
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
    sayUnreadable(state, bytes.error(), source);
    return false;
  }
  file->closeAfterRead();
  removeStaleCopies(state.files, target.msgPath);
  LetterCase letterCase = messageLetterCase(state.files, target.msgPath);
  // An interrupt waits from the copy's appearance until its source is gone.
  SignalFence fence;
  auto copy = createNumberedFile(state.files, asBytes(*bytes),
                                 std::max<uint32_t>(range.highest + 1u, kFirstFreeNumber),
                                 UINT16_MAX, [&](uint32_t n) {
                                   return newMessageFileName(
                                       target.msgPath, static_cast<long>(n), letterCase);
                                 });
  if (!copy) {
    // The reason comes last and whole where it can: the note's room is 60 columns.
    state.note = "Not moved, the copy failed: " + copy.error().text();
    return false;
  }
  state.messageFile.reset();
  if (Status removed = removeBoardFile(state.files, source);
      !removed && !removed.error().is(std::errc::no_such_file_or_directory)) {
    // The message now stands in both areas; it stays current here.
    state.note = failureNote("Copied; could not delete", source, removed.error());
    openMessage(state, state.currentNumber);
    return false;
  }
  return true;
}

bool zapMessage(EditorState& state) {
  EditLock lock = lockBoardForEdit("quillbox editor");
  if (!lock) {
    sayBusy(state, lock.error());
    return false;
  }
  std::string name = messageFileOf(state, state.currentNumber);
  state.messageFile.reset();
  Status removed = removeBoardFile(state.files, name);
  if (removed || removed.error().is(std::errc::no_such_file_or_directory))
    return true;
  state.note = failureNote("Could not delete", name, removed.error());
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
