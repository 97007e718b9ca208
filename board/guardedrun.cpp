/*
 * Runs a program's body and turns each way it can end into an exit status: the body's own value,
 * that of a RunEnd, or 3 for other exceptions. The console is flushed before the error stream is
 * written, which keeps the output in order, and the abnormal line comes last, after the warnings
 * are summed up.
 */
#include "board/guardedrun.h"

#include <exception>

#include "board/diagnostics.h"
#include "platform/console.h"
#include "platform/interrupt.h"

namespace qb {
namespace {

constexpr std::string_view kAbnormalLine = "\nAbnormal program termination\n";

// Splits at newlines and drops empty pieces, since writeDiagnostic adds its own prefix and
// newline: "\nCould not find MAIL.SYS.  Abort!\n\n" becomes one line.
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

// An exception that no part of the run caught: its reason on the error stream, then
// the abnormal end.
int endAbnormally(Console& console, Diagnostics& diagnostics, std::string_view reason) {
  flush(console);
  writeDiagnostic(diagnostics, reason);
  summarizeWarnings(diagnostics);
  writeError(kAbnormalLine);
  return 3;
}

} // namespace

int runGuarded(Console& console, Diagnostics& diagnostics,
               const std::function<int()>& body, EndReport report) {
  // Must precede the body: by default the signal kills the process, while ignored it lets the
  // write fail with an error.
  ignoreFileSizeLimitSignal();
  try {
    int status = body();
    flush(console);
    summarizeWarnings(diagnostics);
    return status;
  } catch (const RunEnd& end) {
    flush(console);
    if (!end.detail.empty())
      writeDiagnostic(diagnostics, end.detail);
    if (report == EndReport::errorStream) {
      reportOnErrorStream(diagnostics, end.message);
    } else {
      write(console, end.message);
      flush(console);
    }
    summarizeWarnings(diagnostics);
    if (end.abnormal)
      writeError(kAbnormalLine);
    return end.status;
  } catch (const std::bad_alloc&) {
    // This handler has to stand before that of std::exception, its base class, or it would not be
    // reached.
    return endAbnormally(console, diagnostics, "out of memory");
  } catch (const std::exception& e) {
    return endAbnormally(console, diagnostics, e.what());
  } catch (...) {
    return endAbnormally(console, diagnostics, "an unexpected failure");
  }
}

} // namespace qb
