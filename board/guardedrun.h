// The program side of the one fatal path (records/fatal.h): where a RunEnd, or any
// other exception, is caught, reported and turned into the exit status.
#pragma once

#include <functional>

#include "records/fatal.h"

namespace qb {

struct Console;
struct Diagnostics;

// Where the message of an early end goes: to the console, as quillbox and quillnote
// have always ended; or, for a program whose standard output is a document, to the
// error stream, a line at a time with the program's name. Either way an abnormal end
// closes with its line on the error stream.
enum class EndReport { console, errorStream };

// Runs a program body; a RunEnd thrown inside it is reported and becomes the exit
// status: its detail line first (what failed and why), then its message. Any other
// exception ends the run as an abnormal end with status 3, its reason on the error
// stream. Either way a run that warned ends with the sum of its warnings on the error
// stream, before the closing line of an abnormal end. Returns the status. A write past
// the file size limit fails as any write that fails (ignoreFileSizeLimitSignal).
int runGuarded(Console& console, Diagnostics& diagnostics,
               const std::function<int()>& body, EndReport report = EndReport::console);

} // namespace qb
