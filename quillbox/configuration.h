// The configuration compiler: QUILLBOX.CNF into the control header and rule lists.
#pragma once

namespace qb {

struct QuillboxState;

void compileConfiguration(QuillboxState& state);

} // namespace qb
