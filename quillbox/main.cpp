#include <string_view>
#include <vector>

#include "board/diagnostics.h"
#include "board/guardedrun.h"
#include "platform/console.h"
#include "quillbox/commands.h"

int main(int argc, char** argv) {
  qb::Console console = qb::openStandardConsole();
  qb::Diagnostics diagnostics = qb::standardDiagnostics("quillbox");
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return qb::runGuarded(console, diagnostics,
                        [&] { return qb::runQuillbox(console, diagnostics, args); });
}
