// Reading QUILLBOX.DAT, the logon record, on the board.
#pragma once

#include <optional>
#include <string>

#include "records/logonrecord.h"

namespace qb {

struct BoardFiles;

// The caller that QUILLBOX.DAT in the current directory names (callerNameOf); empty
// when it cannot be opened. A read that fails ends the run.
std::optional<std::string> readCallerName(BoardFiles& files);

} // namespace qb
