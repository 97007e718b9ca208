#include "common/fatal.h"
#include "platform/console.h"
#include "quillnote/notice.h"

int main() {
  qb::Console console = qb::openStandardConsole();
  return qb::runGuarded(console, [&] { return qb::runQuillnote(console); });
}
