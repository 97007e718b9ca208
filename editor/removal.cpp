#include "editor/removal.h"

#include <array>
#include <cerrno>
#include <optional>

#include "common/boardlock.h"
#include "common/boardrecords.h"
#include "common/msgrange.h"
#include "common/text.h"
#include "editor/editor.h"
#include "editor/screen.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/numberedfile.h"
#include "platform/printer.h"

namespace qb {
namespace {

constexpr size_t kPrintChunk = 79;

// The whole file as it stands; empty when it cannot be read.
std::optional<std::string> wholeFile(File& file) {
  std::string bytes;
  std::array<uint8_t, 4096> block{};
  while (size_t got = file.read(block))
    bytes.append(reinterpret_cast<const char*>(block.data()), got);
  if (file.readError() != 0)
    return std::nullopt;
  return bytes;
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
  if (definition->readError() != 0) {
    sayUnreadable(state, *definition, areaFileName(area));
    return false;
  }
  BoardAreaRecord target = decodeBoardAreaRecord(std::span(record).first(got));
  EditLock lock = lockBoardForEdit("quillbox editor");
  if (lock.busy) {
    sayBusy(state, lock.holder);
    return false;
  }
  // Under the lock the target's numbers are read afresh: a run may have added to it.
  MessageRange range = findMessageRange(state.files, target.msgPath);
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
  file->closeAfterRead();
  if (!bytes) {
    sayUnreadable(state, *file, source);
    return false;
  }
  removeStaleCopies(state.files, target.msgPath);
  // An interrupt waits from the copy's appearance until its source is gone.
  SignalFence fence;
  NumberedFile copy = createNumberedFile(
      state.files, asBytes(*bytes), range.highest + 1u, UINT16_MAX,
      [&](uint32_t n) { return messageFileName(target.msgPath, static_cast<long>(n)); });
  if (!copy.created) {
    state.note = "The copy could not be made; message not moved";
    return false;
  }
  state.messageFile.reset();
  if (!removeBoardFile(state.files, source)) {
    int error = errno;
    if (error != ENOENT) {
      // The message now stands in both areas; it stays current here.
      state.note = failureNote("Copied; could not delete", source, error);
      openMessage(state, state.currentNumber);
      return false;
    }
  }
  return true;
}

bool zapMessage(EditorState& state) {
  EditLock lock = lockBoardForEdit("quillbox editor");
  if (lock.busy) {
    sayBusy(state, lock.holder);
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

std::optional<std::string> printedText(EditorState& state) {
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
  if (file.readError() != 0 || !file.seek(MessageHeader::kSize))
    return std::nullopt;
  return out;
}

void printMessage(EditorState& state) {
  auto text = printedText(state);
  if (!text) {
    sayUnreadable(state, *state.messageFile, messageFileOf(state, state.currentNumber));
    return;
  }
  if (!printRaw(*text))
    state.note = "Nothing was printed: the spooler (lp) failed";
}

} // namespace qb
