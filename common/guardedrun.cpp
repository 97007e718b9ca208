#include "common/guardedrun.h"

#include <exception>

#include "common/diagnostics.h"
#include "platform/console.h"

namespace qb {
namespace {

constexpr std::string_view kAbnormalLine = "\nAbnormal program termination\n";

int endAbnormally(Console& console, std::string_view program, std::string_view reason) {
  writeDiagnostic(program, reason);
  flush(console);
  writeError(kAbnormalLine);
  return 3;
}

} // namespace

int runGuarded(Console& console, std::string_view program,
               const std::function<int()>& body) {
  try {
    int status = body();
    flush(console);
    return status;
  } catch (const RunEnd& end) {
    if (!end.detail.empty())
      writeDiagnostic(program, end.detail);
    write(console, end.message);
    flush(console);
    if (end.abnormal)
      writeError(kAbnormalLine);
    return end.status;
  } catch (const std::bad_alloc&) {
    return endAbnormally(console, program, "out of memory");
  } catch (const std::exception& e) {
    return endAbnormally(console, program, e.what());
  } catch (...) {
    return endAbnormally(console, program, "an unexpected failure");
  }
}

} // namespace qb
