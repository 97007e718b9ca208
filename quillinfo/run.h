// The inspector's run: its arguments, and the answer to them on standard output.
#pragma once

#include <string_view>
#include <vector>

namespace qb {

struct Console;
struct Diagnostics;

// Without arguments: the whole mail base of the board in the current directory.
// `user NAME`: one caller's notice and the messages addressed to him that it does not
// list, each with its reason. `--json`: either as one JSON document. `--help` and
// `--version`: that text only. Any other argument is refused on the error stream with
// status 2. Reads only: no file is written, locked or deleted. Returns the exit
// status of a normal end.
int runQuillinfo(Console& console, Diagnostics& diagnostics,
                 const std::vector<std::string_view>& args);

} // namespace qb
