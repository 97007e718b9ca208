#include "common/guardedrun.h"

#include "common/diagnostics.h"
#include "platform/console.h"

namespace qb {

int runGuarded(Console& console, Diagnostics& diagnostics,
               const std::function<int()>& body) {
  try {
    int status = body();
    flush(console);
    summarizeWarnings(diagnostics);
    return status;
  } catch (const RunEnd& end) {
    write(console, end.message);
    flush(console);
    summarizeWarnings(diagnostics);
    if (end.abnormal)
      writeError("\nAbnormal program termination\n");
    return end.status;
  }
}

} // namespace qb
