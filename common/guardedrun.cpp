#include "common/guardedrun.h"

#include "common/diagnostics.h"
#include "platform/console.h"

namespace qb {

namespace {

void reportOnErrorStream(Diagnostics& diagnostics, std::string_view message) {
  size_t at = 0;
  while (at < message.size()) {
    size_t end = message.find('\n', at);
    if (end == std::string_view::npos)
      end = message.size();
    if (end > at)
      writeDiagnostic(diagnostics, message.substr(at, end - at));
    at = end + 1;
  }
}

} // namespace

int runGuarded(Console& console, Diagnostics& diagnostics,
               const std::function<int()>& body, EndReport report) {
  try {
    int status = body();
    flush(console);
    summarizeWarnings(diagnostics);
    return status;
  } catch (const RunEnd& end) {
    flush(console);
    if (report == EndReport::errorStream) {
      reportOnErrorStream(diagnostics, end.message);
      summarizeWarnings(diagnostics);
      return end.status;
    }
    write(console, end.message);
    flush(console);
    summarizeWarnings(diagnostics);
    if (end.abnormal)
      writeError("\nAbnormal program termination\n");
    return end.status;
  }
}

} // namespace qb
