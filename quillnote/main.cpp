#include <string_view>
#include <vector>

#include "board/diagnostics.h"
#include "board/guardedrun.h"
#include "platform/console.h"
#include "quillnote/run.h"

int main(int argc, char** argv) {
  qb::Console console = qb::openStandardConsole();
  qb::Diagnostics diagnostics = qb::standardDiagnostics("quillnote");
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return qb::runGuarded(console, diagnostics,
                        [&] { return qb::runQuillnote(console, diagnostics, args); });
}
