#include "quillbox/configuration.h"

#include "quillbox/state.h"

namespace qb {

void compileConfiguration(QuillboxState& state) {
  state.control.header.areaList[0] = kAreaListEnd;
}

} // namespace qb
