// The program side of the one fatal path (common/fatal.h): where a RunEnd is caught,
// reported and turned into the exit status.
#pragma once

#include <functional>

#include "common/fatal.h"

namespace qb {

struct Console;

// Runs a program body; a RunEnd thrown inside it is reported and becomes the exit
// status. Returns the status.
int runGuarded(Console& console, const std::function<int()>& body);

} // namespace qb
