// The logon notice writer.
#pragma once

namespace qb {

struct Console;

// Writes the caller's notice; returns the exit status of a normal end.
int runQuillnote(Console& console);

} // namespace qb
