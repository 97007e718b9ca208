#include <string_view>
#include <vector>

#include "board/diagnostics.h"
#include "board/guardedrun.h"
#include "platform/console.h"
#include "quillinfo/run.h"

int main(int argc, char** argv) {
  qb::Console console = qb::openStandardConsole();
  qb::Diagnostics diagnostics = qb::standardDiagnostics("quillinfo");
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // Standard output is the answer, a document perhaps: failures go to the error
  // stream alone.
  return qb::runGuarded(
      console, diagnostics, [&] { return qb::runQuillinfo(console, diagnostics, args); },
      qb::EndReport::errorStream);
}
