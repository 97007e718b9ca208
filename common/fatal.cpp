#include "common/fatal.h"

#include "platform/console.h"

namespace qb {

void fatal(std::string message) {
  throw RunEnd{std::move(message), 3, true};
}

void endRun(std::string message, int status) {
  throw RunEnd{std::move(message), status, false};
}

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
