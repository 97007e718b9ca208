// The printer: the system's default printer, reached through its spooler.
#pragma once

#include <string_view>

namespace qb {

// Hands the bytes, unchanged, to the spooler command `lp` (found on the PATH, started
// directly, no shell) for the default printer. True when the spooler took them all
// and ended without failure; false when there is no spooler or it failed.
bool printRaw(std::string_view bytes);

} // namespace qb
