// The printer: the system's default printer, reached through its spooler.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace qb {

// Why a job was not printed.
struct PrintFailure {
  // The system's failure on the way: no pipe to the spooler, no spooler to start
  // (path "lp"), a write of the job it did not take (EPIPE when it stopped reading).
  // None when the spooler took every byte and ended in failure.
  std::optional<Error> error;
  // What the spooler wrote on its error stream (at most its first 4096 bytes, as it
  // wrote them); empty when it said nothing or could not be started.
  std::string spoolerSaid;
};
// Printed: the spooler took every byte and ended without failure.
using PrintOutcome = Outcome<void, PrintFailure>;

// Hands the bytes, unchanged, to the spooler command `lp` (found on the PATH, started
// directly, no shell) for the default printer. Its standard output is discarded.
PrintOutcome printRaw(std::string_view bytes);

} // namespace qb
