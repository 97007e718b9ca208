// The notice writer's run at a caller's logon.
#pragma once

namespace qb {

struct Console;

// Writes the caller's notice from QUILLBOX.CTL, USERBASE.CTL and QUILLBOX.DAT in the
// current directory; returns the exit status of a normal end.
int runQuillnote(Console& console);

} // namespace qb
