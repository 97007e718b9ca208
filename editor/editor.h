// The full-screen message editor.
#pragma once

namespace qb {

struct Console;
struct BoardFiles;

// Runs the editor until the operator quits.
void runEditor(Console& console, BoardFiles& files);

} // namespace qb
