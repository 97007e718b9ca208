#include "editor/editor.h"

#include <array>
#include <optional>

#include "board/areadefinitionfile.h"
#include "board/boardlock.h"
#include "board/filesource.h"
#include "board/messagefile.h"
#include "board/msgrange.h"
#include "editor/input.h"
#include "editor/print.h"
#include "editor/removal.h"
#include "editor/screen.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "records/fatal.h"
#include "records/names.h"
#include "records/text.h"
#include "records/version.h"

namespace qb {
namespace {

constexpr int kNoteColumn = 20;
// A note ends before column 80, where the console would wrap it to the next row.
constexpr size_t kNoteRoom = 80 - kNoteColumn;

constexpr char kNoMessage[] = "There is no current message";
constexpr char kMessageGone[] = "The message is gone; nothing was written";

bool isPrintable(uint8_t byte) {
  return byte >= 0x20 && byte <= 0x7E;
}
// A character typed into a text: printable, or a code page 437 letter or sign typed
// on a UTF-8 terminal.
bool isTypedCharacter(const Keyboard& keyboard, uint8_t byte) {
  return isPrintable(byte) || (byte >= 0x80 && typesCp437(keyboard));
}
bool isDigit(uint8_t byte) {
  return byte >= '0' && byte <= '9';
}

void ask(EditorState& state, std::string_view prompt) {
  clearRow(state.console, kPromptRow);
  write(state.console, cursorAt(kPromptRow, 1) + std::string(prompt));
}

std::string fittedNote(const std::string& note) {
  if (note.size() <= kNoteRoom)
    return note;
  return note.substr(0, kNoteRoom - 3) + "...";
}

// A note stands beside the prompt, so that it can be read until the next key.
void showPrompt(EditorState& state) {
  ask(state, "Enter command :");
  if (state.note.empty())
    return;
  write(state.console, cursorAt(kPromptRow, kNoteColumn) + fittedNote(state.note) +
                           cursorAt(kPromptRow, 16));
  state.note.clear();
}

// The first command key is echoed by the editor itself, except backspace; later ones
// come with the console's echo. The end of the input reads as Q.
uint8_t readCommandKey(EditorState& state) {
  uint8_t key;
  if (state.firstCommand) {
    key = readKey(state.console, state.keyboard);
    if (!state.keyboard.ended && key != kKeyBackspace)
      echoKey(state.console, key);
    state.firstCommand = false;
  } else {
    key = readKeyEchoed(state.console, state.keyboard);
  }
  if (state.keyboard.ended)
    return 'Q';
  if (key >= 'a' && key <= 'z')
    key = static_cast<uint8_t>(key - 'a' + 'A');
  return key;
}

bool haveMessage(EditorState& state) {
  if (state.messageFile)
    return true;
  state.note = kNoMessage;
  return false;
}

void repaintAll(EditorState& state) {
  paintHeader(state.console, state.currentHeader, state.currentNumber, addressesOf(state),
              state.painted);
}

// Whether the header as the file held it differs from what the screen showed in more
// than the fields that `own` copies over: then another run changed it meanwhile, and
// the whole header is painted anew.
template <typename Own>
bool othersChanged(const MessageHeader& shown, const MessageHeader& now, Own&& own) {
  MessageHeader mine = shown;
  own(mine);
  return !(mine == now);
}

template <size_t N>
void repaintChanged(EditorState& state, const MessageHeader& before,
                    FixedText<N> MessageHeader::*field,
                    void (*repaint)(Console&, const MessageHeader&)) {
  if (othersChanged(before, state.currentHeader,
                    [&](MessageHeader& h) { h.*field = state.currentHeader.*field; }))
    repaintAll(state);
  else
    repaint(state.console, state.currentHeader);
}

template <size_t N>
void editText(EditorState& state, std::string_view prompt, size_t capacity,
              FixedText<N> MessageHeader::*field,
              void (*repaint)(Console&, const MessageHeader&)) {
  if (!haveMessage(state))
    return;
  ask(state, prompt);
  auto text = readLine(state, capacity);
  if (!text)
    return;
  MessageHeader before = state.currentHeader;
  if (!changeHeader(state, [&](MessageHeader& h) { (h.*field).set(*text); }))
    return;
  repaintChanged(state, before, field, repaint);
}

void editAddress(EditorState& state, std::string_view prompt, int16_t MessageHeader::*net,
                 int16_t MessageHeader::*node) {
  if (!haveMessage(state))
    return;
  // Outside a matrix area the addresses are neither shown nor kept up to date, and a
  // value stored there would reach the file unseen with the next header write.
  if (!isMatrixArea(state)) {
    state.note = "Net/node is only kept in a matrix area";
    return;
  }
  ask(state, prompt);
  auto text = readLine(state, kNumberLineCapacity);
  if (!text)
    return;
  size_t slash = text->find('/');
  if (slash == std::string::npos) {
    state.note = "Type it as net/node, e.g. 321/4";
    return;
  }
  int16_t netValue = readDecimal(std::string_view(*text).substr(0, slash));
  int16_t nodeValue = readDecimal(std::string_view(*text).substr(slash + 1));
  MessageHeader before = state.currentHeader;
  if (!changeHeader(state, [&](MessageHeader& h) {
        h.*net = netValue;
        h.*node = nodeValue;
      }))
    return;
  if (othersChanged(before, state.currentHeader, [&](MessageHeader& h) {
        h.*net = state.currentHeader.*net;
        h.*node = state.currentHeader.*node;
      }))
    repaintAll(state);
  else
    paintAddresses(state.console, state.currentHeader, Addresses::shown, state.painted);
}

void stepForward(EditorState& state) {
  openFirstOf(state, state.currentNumber + 1, state.highNumber + 1, 1);
}

void stepBack(EditorState& state) {
  openFirstOf(state, state.currentNumber - 1, state.lowNumber - 1, -1);
}

// Where "-" and "+" pressed again and again would end: the lowest and the highest
// message within the reach of stepping.
void goToLowest(EditorState& state) {
  openFirstOf(state, state.lowNumber - 1, state.currentNumber - 1, 1);
}

void goToHighest(EditorState& state) {
  openFirstOf(state, state.highNumber + 1, state.currentNumber + 1, -1);
}

// The second byte of a cursor or function key at the command prompt.
void runCursorKey(EditorState& state, uint8_t scan) {
  switch (scan) {
  case kScanDown:
  case kScanPageDown:
    stepForward(state);
    return;
  case kScanUp:
  case kScanPageUp:
    stepBack(state);
    return;
  case kScanHome:
    goToLowest(state);
    return;
  case kScanEnd:
    goToHighest(state);
    return;
  default:
    return;
  }
}

void goToNumber(EditorState& state, uint8_t firstDigit) {
  std::string line(1, static_cast<char>(firstDigit));
  for (;;) {
    KeyPress key = readKeyPress(state.console, state.keyboard);
    if (key.extended)
      continue;
    if (key.is(kKeyEscape))
      return;
    if (key.is(kKeyEnter))
      break;
    if (isDigit(key.byte)) {
      if (line.size() < kNumberLineCapacity) {
        line.push_back(static_cast<char>(key.byte));
        echoKey(state.console, key.byte);
      }
      continue;
    }
    if (key.is(kKeyBackspace)) {
      write(state.console, "\b \b");
      line.pop_back();
      if (line.empty())
        return;
    }
  }
  openMessage(state, readDecimal(line));
}

void changeArea(EditorState& state) {
  ask(state, " Enter Area : ");
  auto text = readLine(state, kNumberLineCapacity);
  if (!text || text->empty())
    return;
  if (openArea(state, readDecimal(*text)))
    openMessage(state, state.lowNumber);
}

void move(EditorState& state) {
  if (!haveMessage(state))
    return;
  ask(state, " Move to what area : ");
  auto text = readLine(state, kNumberLineCapacity);
  if (!text)
    return;
  if (moveMessage(state, readDecimal(*text)))
    stepAfterRemoval(state);
}

// Puts back what the frame shows of the state held in memory, for a redraw whose
// area can no longer be read.
void repaintFromMemory(EditorState& state) {
  paintAreaNumber(state.console, state.areaNumber);
  if (state.areaRead) {
    placeCursor(state.console, 8, 57);
    paintAreaType(state.console, state.currentArea.areaType);
  }
  paintLow(state.console, state.lowNumber);
  paintHigh(state.console, state.highNumber);
  if (state.messageFile)
    paintHeader(state.console, state.currentHeader, state.currentNumber,
                addressesOf(state), state.painted);
}

void drawNewFrame(EditorState& state) {
  drawFrame(state.console);
  state.painted = {};
}

void redraw(EditorState& state) {
  drawNewFrame(state);
  if (openArea(state, state.areaNumber)) {
    openMessage(state, state.lowNumber);
    return;
  }
  // openArea has left its note for the prompt; the fields come back as they were.
  repaintFromMemory(state);
}

// The command keys that turn an attribute bit on or off, each with its bit.
struct AttributeKey {
  uint8_t key;
  uint16_t bit;
};
constexpr std::array<AttributeKey, 9> kAttributeKeys{{
    {'P', kAttrPrivate},
    {'C', kAttrCrash},
    {'R', kAttrReceived},
    {'=', kAttrSent},
    {'E', kAttrFile},
    {'K', kAttrKillSent},
    {'H', kAttrHold},
    {'G', kAttrFileRequest},
    {'U', kAttrUpdateRequest},
}};

std::optional<uint16_t> attributeKeyed(uint8_t key) {
  for (const AttributeKey& entry : kAttributeKeys)
    if (entry.key == key)
      return entry.bit;
  return std::nullopt;
}

} // namespace

void runCommand(EditorState& state, uint8_t key) {
  if (auto bit = attributeKeyed(key)) {
    toggleBit(state, *bit);
    return;
  }
  switch (key) {
  case 'T':
    editText(state, "To :", kNameCapacity, &MessageHeader::toName, paintTo);
    return;
  case 'F':
    editText(state, "From :", kNameCapacity, &MessageHeader::fromName, paintFrom);
    return;
  case 'S':
    editText(state, "Subject :", kSubjectCapacity, &MessageHeader::subject, paintSubject);
    return;
  case 'O':
    editAddress(state, "Origin :", &MessageHeader::origNet, &MessageHeader::origNode);
    return;
  case 'D':
    editAddress(state, "Destination :", &MessageHeader::destNet,
                &MessageHeader::destNode);
    return;
  case '+':
    stepForward(state);
    return;
  case '-':
    stepBack(state);
    return;
  case 'A':
    changeArea(state);
    return;
  case 'M':
    move(state);
    return;
  case 'Z':
    if (haveMessage(state) && zapMessage(state))
      stepAfterRemoval(state);
    return;
  case '*':
    if (haveMessage(state))
      printMessage(state);
    return;
  case 'V':
    if (haveMessage(state)) {
      if (Status viewed = viewText(state.console, state.keyboard, *state.messageFile);
          !viewed)
        sayUnreadable(state, viewed.error(), messageFileOf(state, state.currentNumber));
    }
    return;
  case '^':
    redraw(state);
    return;
  case kKeyExtended:
    runCursorKey(state, readKey(state.console, state.keyboard));
    return;
  default:
    if (isDigit(key))
      goToNumber(state, key);
    return;
  }
}

namespace {

void requireSystemFiles(BoardFiles& files) {
  openForReading(files, "SYSTEM.BBS", "\nCan't find OPUS system files!    Abort!!\n");
}

void checkScreenSize(const Console& console) {
  if (!console.terminal || console.sink != ConsoleSink::descriptor)
    return;
  auto size = terminalSize(console.fd);
  if (!size || screenFits(*size))
    return;
  endRun(screenSizeText(*size) + "\n", 2);
}

// On the alternate screen the closing lines follow the shell's own lines, which come
// back as they were; the screen is cleared first for a terminal that has no second
// screen.
void sayGoodbye(Console& console, AlternateScreen* screen) {
  if (screen) {
    write(console, clearScreenText(console));
    screen->leave();
  } else {
    write(console, std::string(clearScreenText(console)) + "\n");
  }
  write(console, textOf(joinTexts("Thank you for using Quillbox ", kVersionText, "!\n")));
  write(console, "Have you sent a contribution to the author?!?\n\n");
}

void runSession(Console& console, BoardFiles& files, Keyboard& keyboard,
                AlternateScreen* screen) {
  EditorState state(console, files, keyboard);
  drawNewFrame(state);
  commandLoop(state);
  state.messageFile.reset();
  sayGoodbye(console, screen);
}

} // namespace

bool openFirstOf(EditorState& state, int first, int last, int step) {
  for (int n = first; step > 0 ? n <= last : n >= last; n += step)
    if (openMessage(state, static_cast<int16_t>(n)))
      return true;
  return false;
}

bool isMatrixArea(const EditorState& state) {
  return (state.currentArea.areaType & kAreaMatrix) != 0;
}

Addresses addressesOf(const EditorState& state) {
  return isMatrixArea(state) ? Addresses::shown : Addresses::hidden;
}

std::string messageFileOf(const EditorState& state, int16_t number) {
  return messageFileName(state.currentArea.msgPath, number);
}

void sayAreaMissing(EditorState& state) {
  state.note = "\aThat area does not exist\a\a";
}

void runEditor(Console& console, BoardFiles& files, AlternateScreen* screen) {
  requireSystemFiles(files);
  checkScreenSize(console);
  // Restored when this returns, when a fatal end unwinds through it, and by the
  // interrupt handler on Ctrl-C. Keys from what is no terminal come as they are.
  Result<RawTerminal> raw = RawTerminal::enter(0);
  // On a terminal the screen is kept, so that it can be drawn again whole when the
  // window changes size; without a watch it is drawn as the keys ask.
  std::optional<ResizeWatch> resizes;
  if (console.terminal)
    if (auto started = ResizeWatch::start())
      resizes = std::move(*started);
  console.keepsScreen = resizes.has_value();
  Keyboard keyboard =
      standardKeyboard(raw ? raw->eraseByte() : 0x7F, resizes ? resizes->fd() : -1);
  runSession(console, files, keyboard, screen);
  console.keepsScreen = false;
}

void runEditorWith(Console& console, BoardFiles& files, Keyboard& keyboard) {
  requireSystemFiles(files);
  runSession(console, files, keyboard, nullptr);
}

void commandLoop(EditorState& state) {
  if (openArea(state, 0))
    openMessage(state, state.lowNumber);
  for (;;) {
    showPrompt(state);
    uint8_t key = readCommandKey(state);
    if (key == 'Q')
      return;
    runCommand(state, key);
  }
}

std::optional<std::string> readLine(EditorState& state, size_t capacity) {
  std::string text;
  for (;;) {
    KeyPress key = readKeyPress(state.console, state.keyboard);
    // A cursor or function key means nothing in a line; its second byte is no letter.
    if (key.extended)
      continue;
    if (key.is(kKeyEnter))
      return text;
    if (key.is(kKeyEscape))
      return std::nullopt;
    if (isTypedCharacter(state.keyboard, key.byte)) {
      if (text.size() < capacity) {
        text.push_back(static_cast<char>(key.byte));
        write(state.console, std::string(1, static_cast<char>(key.byte)));
      }
      continue;
    }
    if (key.is(kKeyBackspace) && !text.empty()) {
      write(state.console, "\b \b");
      text.pop_back();
    }
  }
}

std::optional<BoardAreaRecord> readDefinitionOf(EditorState& state, int16_t area) {
  AreaDefinitionRead found = readAreaDefinition(state.files, area);
  switch (found.outcome) {
  case AreaDefinitionRead::Outcome::read:
    return found.definition;
  case AreaDefinitionRead::Outcome::unopened:
    sayAreaMissing(state);
    return std::nullopt;
  case AreaDefinitionRead::Outcome::unreadable:
    sayUnreadable(state, found.error, areaDefinitionName(area));
    return std::nullopt;
  }
  return std::nullopt;
}

bool openArea(EditorState& state, int16_t area) {
  auto found = readDefinitionOf(state, area);
  if (!found)
    return false;
  state.areaNumber = area;
  state.messageFile.reset();
  paintAreaNumber(state.console, area);
  placeCursor(state.console, 8, 57);
  state.currentArea = *found;
  state.areaRead = true;
  paintAreaType(state.console, state.currentArea.areaType);
  auto read = readMessageRange(state.files, state.currentArea.msgPath);
  // Its messages are unknown: the area is shown without any, and the operator told.
  if (!read)
    state.note = failureNote("Could not read", state.currentArea.msgPath, read.error());
  MessageRange range = read ? *read : MessageRange{};
  state.lowNumber = static_cast<int16_t>(range.lowest);
  state.highNumber = static_cast<int16_t>(range.highest);
  state.currentNumber = state.lowNumber;
  paintLow(state.console, state.lowNumber);
  paintHigh(state.console, state.highNumber);
  return true;
}

Result<MessageHeader> readHeaderOf(File& file) {
  MessageHeader header;
  if (auto read = readOpenHeader(file, header); !read)
    return read.error();
  // A file shorter than its header still has its text start at offset 190.
  if (Status moved = file.seek(MessageHeader::kSize); !moved)
    return moved.error();
  return header;
}

bool openMessage(EditorState& state, int16_t number) {
  if (!state.areaRead)
    return false;
  std::string name = messageFileOf(state, number);
  auto file = openBoardFile(state.files, name, OpenMode::readWrite);
  if (!file)
    return false;
  auto header = readHeaderOf(*file);
  if (!header) {
    sayUnreadable(state, header.error(), name);
    return false;
  }
  state.messageFile = std::move(*file);
  state.currentNumber = number;
  state.currentHeader = *header;
  paintHeader(state.console, state.currentHeader, number, addressesOf(state),
              state.painted);
  return true;
}

bool changeHeader(EditorState& state, const std::function<void(MessageHeader&)>& change) {
  EditLock lock = lockBoardForEdit("quillbox editor");
  if (!lock) {
    sayBusy(state, lock.error());
    return false;
  }
  // The header as the file holds it now: compile or update may have changed it since
  // it was shown (an alias switched, RECV set). Only this command's own field goes in.
  std::string name = messageFileOf(state, state.currentNumber);
  auto file = openBoardFile(state.files, name, OpenMode::readWrite);
  if (!file) {
    bool gone = file.error().is(std::errc::no_such_file_or_directory);
    state.note = gone ? std::string(kMessageGone)
                      : failureNote("Could not open", name, file.error());
    if (gone)
      state.messageFile.reset();
    return false;
  }
  auto header = readHeaderOf(*file);
  if (!header) {
    sayUnreadable(state, header.error(), name);
    return false;
  }
  change(*header);
  Status written = file->seek(0);
  if (written)
    written = file->write(encodeMessageHeader(*header));
  if (written)
    written = file->sync();
  if (written)
    written = file->seek(MessageHeader::kSize);
  if (!written) {
    state.note = failureNote("Could not write", name, written.error());
    return false;
  }
  state.currentHeader = *header;
  state.messageFile = std::move(*file);
  return true;
}

void toggleBit(EditorState& state, uint16_t mask) {
  if (!haveMessage(state))
    return;
  // The bit becomes the opposite of what the operator saw.
  bool on = (state.currentHeader.attribute & mask) == 0;
  MessageHeader before = state.currentHeader;
  auto set = [&](MessageHeader& h) {
    h.attribute = static_cast<uint16_t>(on ? h.attribute | mask : h.attribute & ~mask);
  };
  if (!changeHeader(state, set))
    return;
  MessageHeader expected = before;
  set(expected);
  if (!(expected == state.currentHeader))
    repaintAll(state);
  else
    paintBits(state.console, state.currentHeader.attribute, state.painted);
}

std::string failureNote(std::string_view what, std::string_view name,
                        const Error& error) {
  return std::string(what) + " " + std::string(name) + ": " + error.text();
}

void sayUnreadable(EditorState& state, const Error& error, std::string_view name) {
  state.note = failureNote("Could not read", name, error);
}

void sayBusy(EditorState& state, const EditBusy& busy) {
  state.note = busy.error ? failureNote("Could not lock", "the board", *busy.error)
                          : "Board busy (" + busy.holder + "); nothing was written";
}

} // namespace qb
