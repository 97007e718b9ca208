// The entry of the operator's tool: banner, command word, usage screen.
#pragma once

#include <string_view>
#include <vector>

namespace qb {

struct Console;

// Runs the program for its arguments (without the program name); returns the exit
// status of a normal end. Fatal ends are thrown (see fatal.h).
int runQuillbox(Console& console, const std::vector<std::string_view>& args);

} // namespace qb
