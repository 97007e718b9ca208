// The full-screen message editor: its state, its driver and the command loop.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "board/boardlock.h"
#include "editor/screen.h"
#include "platform/file.h"
#include "records/boardrecords.h"

namespace qb {

struct Console;
struct BoardFiles;
struct Keyboard;
class AlternateScreen;

// Capacities of typed text.
inline constexpr size_t kNameCapacity = 35;
inline constexpr size_t kSubjectCapacity = 71;
inline constexpr size_t kNumberLineCapacity = 11;

struct EditorState {
  EditorState(Console& out, BoardFiles& board, Keyboard& keys)
      : console(out), files(board), keyboard(keys) {}
  Console& console;
  BoardFiles& files;
  Keyboard& keyboard;
  int16_t areaNumber = 0;
  BoardAreaRecord currentArea;
  // Whether `currentArea` was read from an area definition file. Until it is, there
  // is no directory to open messages from.
  bool areaRead = false;
  int16_t lowNumber = 0;
  int16_t highNumber = 0;
  int16_t currentNumber = 0;
  // Open while there is a current message.
  std::optional<File> messageFile;
  MessageHeader currentHeader;
  // What the last paint left of the fields that may run past their blanks.
  PaintedLengths painted;
  // A short note for the operator, shown beside the next command prompt.
  std::string note;
  bool firstCommand = true;
};

// Runs the editor on the board in the current directory until the operator quits.
// The keyboard is standard input (raw mode on a terminal, byte by byte otherwise).
// `screen` is the alternate screen the run draws on, or null; the closing lines follow
// the shell's own once it has been left.
void runEditor(Console& console, BoardFiles& files, AlternateScreen* screen);
// The editor's run once its keyboard is set up: frame, command loop, closing lines.
// SYSTEM.BBS must exist (fatal end otherwise).
void runEditorWith(Console& console, BoardFiles& files, Keyboard& keyboard);

void commandLoop(EditorState& state);
// Carries out one command key (upper case) from the command prompt.
void runCommand(EditorState& state, uint8_t key);

// Line input on the prompt row: the typed text, or nothing when cancelled with ESC.
std::optional<std::string> readLine(EditorState& state, size_t capacity);

// Makes area n current and paints its fields. False, with nothing changed, when its
// area definition file cannot be opened.
bool openArea(EditorState& state, int16_t area);
// Makes message n of the current area current and paints it; false, with nothing
// changed, when it has no message file that opens for reading and writing.
bool openMessage(EditorState& state, int16_t number);
// Area `area`'s definition; empty, with the failure told on the prompt row, when it
// cannot be opened or read.
std::optional<BoardAreaRecord> readDefinitionOf(EditorState& state, int16_t area);
// The header of an open message, the file left behind it; empty when it cannot be
// read.
Result<MessageHeader> readHeaderOf(File& file);
// Changes the current message's header on the disk: under the board's lock, reads the
// header as the file holds it now, applies `change` to it and writes it back, so that
// a change another run made meanwhile stays. The result becomes the current header.
// False with a note when nothing was written: the board stayed busy, the message is
// gone (it is not created again), or the file could not be read or written.
bool changeHeader(EditorState& state, const std::function<void(MessageHeader&)>& change);
// Opens the first of `first`, `first` + `step`, ... up to and including `last` that
// opens; false, with nothing changed, when none does.
bool openFirstOf(EditorState& state, int first, int last, int step);
void toggleBit(EditorState& state, uint16_t mask);

bool isMatrixArea(const EditorState& state);
// The net/node fields of the current area's messages: shown in a matrix area only.
Addresses addressesOf(const EditorState& state);
// The current area's message file of number n.
std::string messageFileOf(const EditorState& state, int16_t number);
// Rings "That area does not exist" beside the next command prompt.
void sayAreaMissing(EditorState& state);
// Notes for the next prompt: "WHAT NAME: REASON" for `error`; a file that could
// not be read; the board's lock kept by another run or that could not be taken.
std::string failureNote(std::string_view what, std::string_view name, const Error& error);
void sayUnreadable(EditorState& state, const Error& error, std::string_view name);
void sayBusy(EditorState& state, const EditBusy& busy);

} // namespace qb
