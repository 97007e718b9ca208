// What the tests of the installed programs share: the tools they run and a small board
// on which the programs have something to do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/testsupport.h"

namespace qb::test {

// The programs this build installs (the build's list: a new program is tested here
// once it is added there).
std::vector<std::string> installedPrograms();

// A board on which John Smith has message 1 of area 1 waiting, with notice format 1.
void writeMailBoard(const ScratchDir& dir);
// The board's logon record for John Smith, in another letter case than his record.
void logOnJohn(const ScratchDir& dir);
// QUILLBOX.BBS as quillnote writes it for John Smith on that board after a compile.
std::string johnsNotice();

} // namespace qb::test
