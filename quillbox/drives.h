// Warnings about drive letters of the board's texts that no entry drive_x of the
// board's directory maps: such a text stands for a path below the Linux root, which
// rarely holds what the board means. One warning a drive letter and run, when the
// first text that names it is read.
#pragma once

#include <string_view>

namespace qb {

struct QuillboxState;

// Warns when `boardText` has an unmapped drive letter; `what` names the text for the
// sysop ("area 1's message directory").
void checkDrive(QuillboxState& state, std::string_view boardText, std::string_view what);

// The texts of QUILLBOX.CNF that name files: the user file, the mail and nomail texts.
void checkConfiguredDrives(QuillboxState& state);
// Every configured area's message directory and MAIL.SYS's netmail directory.
void checkAreaDrives(QuillboxState& state);

} // namespace qb
