#include "quillbox/scan.h"

#include "quillbox/state.h"

namespace qb {

bool scanAreas(QuillboxState&) { return false; }

} // namespace qb
