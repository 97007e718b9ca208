// The commands that act on a whole message file: Move, Zap and Print, and the step
// that finds the next message after a removal.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

struct EditorState;

// Copies the current message into area n under its next free number and deletes it
// here. False when refused: the area has no definition file, or the copy could not be
// made; the current message then stays current and nothing on disk changes.
bool moveMessage(EditorState& state, int16_t area);
// Deletes the current message file; there is no current message afterwards.
void zapMessage(EditorState& state);
// Picks the message to show after a Move or Zap and moves Low or High by one.
void stepAfterRemoval(EditorState& state);

// The bytes that Print sends: the three header lines, a blank line, then the text in
// chunks. Reads from the message file's position and leaves it after the header.
std::string printedText(EditorState& state);
// Prints the current message; a note says so when nothing was printed.
void printMessage(EditorState& state);

} // namespace qb
