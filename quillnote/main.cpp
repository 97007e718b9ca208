#include "common/guardedrun.h"
#include "platform/console.h"
#include "quillnote/run.h"

int main() {
  qb::Console console = qb::openStandardConsole();
  return qb::runGuarded(console, [&] { return qb::runQuillnote(console); });
}
