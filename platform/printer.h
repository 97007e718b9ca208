// The printer: the system's default printer, reached through its spooler.
#pragma once

#include <string>
#include <string_view>

namespace qb {

struct PrintOutcome {
  bool printed = false; // the spooler took every byte and ended without failure
  // What a failed spooler wrote on its error stream (at most its first 4096 bytes,
  // as it wrote them); empty when it said nothing or could not be started.
  std::string spoolerSaid;
};

// Hands the bytes, unchanged, to the spooler command `lp` (found on the PATH, started
// directly, no shell) for the default printer. Its standard output is discarded.
PrintOutcome printRaw(std::string_view bytes);

} // namespace qb
