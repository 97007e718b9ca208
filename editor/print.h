// Print (the * command): the current message on the system's printer.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace qb {

struct EditorState;

// The bytes that Print sends: the three header lines and a blank line, the text in
// chunks (a chunk ends after a line feed, after 79 bytes or at the end of the file,
// and only its part before its first NUL is printed), then a form feed. Every line end
// reaches the printer as CR LF. Reads from the message file's position and leaves it
// after the header. Fails when the file could not be read.
Result<std::string> printedText(EditorState& state);

// Prints the current message; when nothing was printed a note says why, in the
// spooler's own words when it gave any.
void printMessage(EditorState& state);

// The note for a spooler that failed: the first line of what it said, with its
// control bytes as blanks and every character outside ASCII as "?".
std::string spoolerNote(std::string_view said);

} // namespace qb
