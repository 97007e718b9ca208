// The program side of the one fatal path (common/fatal.h): where a RunEnd is caught,
// reported and turned into the exit status.
#pragma once

#include <functional>

#include "common/fatal.h"

namespace qb {

struct Console;
struct Diagnostics;

// Runs a program body; a RunEnd thrown inside it is reported and becomes the exit
// status. Either way a run that warned ends with the sum of its warnings on the error
// stream, before the closing line of an abnormal end. Returns the status.
int runGuarded(Console& console, Diagnostics& diagnostics,
               const std::function<int()>& body);

} // namespace qb
