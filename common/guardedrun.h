// The program side of the one fatal path (common/fatal.h): where a RunEnd, or any
// other exception, is caught, reported and turned into the exit status.
#pragma once

#include <functional>
#include <string_view>

#include "common/fatal.h"

namespace qb {

struct Console;

// Runs a program body and returns its status. A RunEnd thrown inside it is reported
// (its diagnostic line under `program`'s name, its message, the closing line) and
// becomes the exit status; any other exception ends the run as an abnormal end with
// status 3, its reason on the error stream.
int runGuarded(Console& console, std::string_view program,
               const std::function<int()>& body);

} // namespace qb
