// The configuration compiler: QUILLBOX.CNF into the control header and rule lists.
#pragma once

#include <string_view>

namespace qb {

struct QuillboxState;

// Compiles QUILLBOX.CNF of the board's directory; ends the run when it is missing.
void compileConfiguration(QuillboxState& state);
// Compiles a configuration's text into the state's control header and rule lists,
// which start afresh. Ends the run at a line it refuses.
void compileConfigurationText(QuillboxState& state, std::string_view content);

} // namespace qb
