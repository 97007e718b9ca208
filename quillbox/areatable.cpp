#include "quillbox/areatable.h"

#include "quillbox/state.h"

namespace qb {

void buildUserIndex(QuillboxState&) {}
void loadAreaTable(QuillboxState&) {}

} // namespace qb
