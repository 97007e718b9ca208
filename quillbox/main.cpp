#include <string_view>
#include <vector>

#include "common/guardedrun.h"
#include "platform/console.h"
#include "quillbox/commands.h"

int main(int argc, char** argv) {
  qb::Console console = qb::openStandardConsole();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return qb::runGuarded(console, "quillbox",
                        [&] { return qb::runQuillbox(console, args); });
}
