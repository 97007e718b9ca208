#include "quillbox/commands.h"

#include "platform/console.h"

namespace qb {

int runQuillbox(Console& console, const std::vector<std::string_view>& args) {
  write(console, "\x1b[2J\n");
  (void)args;
  return 0;
}

} // namespace qb
