#include "editor/editor.h"

namespace qb {

void runEditor(Console&, BoardFiles&) {}

} // namespace qb
