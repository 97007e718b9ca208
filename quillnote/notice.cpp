#include "quillnote/notice.h"

#include "platform/console.h"

namespace qb {

int runQuillnote(Console& console) {
  write(console, "\x1b[2J\n");
  return 0;
}

} // namespace qb
