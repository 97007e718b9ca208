// The program side of the one fatal path (common/fatal.h): where a RunEnd is caught,
// reported and turned into the exit status.
#pragma once

#include <functional>

#include "common/fatal.h"

namespace qb {

struct Console;
struct Diagnostics;

// Where the message of an early end goes: to the console, followed by the closing line
// of an abnormal end on the error stream, as quillbox and quillnote have always ended;
// or, for a program whose standard output is a document, to the error stream alone, a
// line at a time with the program's name.
enum class EndReport { console, errorStream };

// Runs a program body; a RunEnd thrown inside it is reported and becomes the exit
// status. Either way a run that warned ends with the sum of its warnings on the error
// stream, before the closing line of an abnormal end. Returns the status.
int runGuarded(Console& console, Diagnostics& diagnostics,
               const std::function<int()>& body, EndReport report = EndReport::console);

} // namespace qb
