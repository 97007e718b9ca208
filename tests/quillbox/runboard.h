// A small board for the runs of the quillbox program, and what a run leaves behind.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/board.h"

namespace qb::test {

// The bytes every run starts with: the screen clear and the two banner lines.
std::string startOfRun();

RunResult runQuillbox(const ScratchDir& dir, const std::vector<std::string>& args);

// The content of a file of the directory named in any letter case (the programs
// create their files under the names the board uses, in lower case), or empty.
std::optional<std::string> readAnyCase(const ScratchDir& dir, std::string_view name);

// Every file below the directory with its content, by relative path.
std::map<std::string, std::string> snapshot(const ScratchDir& dir);

// A board with areas 1 to 4 (area 2 the netmail area), three users, no messages, and
// the given QUILLBOX.CNF.
void writeSmallBoard(const ScratchDir& dir, std::string_view cnf);

} // namespace qb::test
