#include "common/guardedrun.h"

#include "platform/console.h"

namespace qb {

int runGuarded(Console& console, const std::function<int()>& body) {
  try {
    int status = body();
    flush(console);
    return status;
  } catch (const RunEnd& end) {
    write(console, end.message);
    flush(console);
    if (end.abnormal)
      writeError("\nAbnormal program termination\n");
    return end.status;
  }
}

} // namespace qb
