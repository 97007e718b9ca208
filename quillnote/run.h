// The notice writer's run at a caller's logon.
#pragma once

#include <string_view>
#include <vector>

namespace qb {

struct Console;
struct Diagnostics;

// Without arguments: writes the caller's notice from QUILLBOX.CTL, USERBASE.CTL and
// QUILLBOX.DAT in the current directory. With --help or --version: that text only.
// Any other argument is refused on the error stream with status 2, before any file is
// read or written. Returns the exit status of a normal end.
int runQuillnote(Console& console, Diagnostics& diagnostics,
                 const std::vector<std::string_view>& args);

} // namespace qb
