// Boards and runs for the tests of a live board: runs killed part way, runs side by
// side, and runs whose file calls fail.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/board.h"

namespace qb::test {

// Areas 1 to 3 (2 the netmail area, 3 an echo area) with a rule of every kind that
// changes stored messages: an alias, forwarding that moves and that keeps, an alert
// and general mail. Six users; messages 1 to 4 in area 1 and 1 in area 3.
void writeRuleBoard(const ScratchDir& dir);
// New mail for the next update, round `round` (1 up): for each rule one message above
// what areas 1 and 3 hold, and QUILLBOX.DAT for a caller with mail.
void addRoundOfMail(const ScratchDir& dir, int round);
// The rule board compiled, with round 1 of new mail for an update.
void writeBoardForUpdate(const ScratchDir& dir);

// Runs a program with extra environment variables ("NAME=value").
RunResult runWithEnvironment(const std::vector<std::string>& environment,
                             const std::string& program,
                             const std::vector<std::string>& args,
                             const std::filesystem::path& directory,
                             std::string_view input = {});
// The environment that makes the file calls of QB_FAULTS fail (see faultshim.cpp).
std::vector<std::string> withFaults(const std::string& faults);

// The board's files without the lock file, which a killed run may leave behind.
std::map<std::string, std::string> boardFiles(const ScratchDir& dir);
// The message files of the board, by relative path.
std::map<std::string, std::string> messageFiles(const ScratchDir& dir);
// Whatever a run leaves that is not a board file: temporaries and a commit record.
std::vector<std::string> leftovers(const ScratchDir& dir);
// Copies one scratch board into another, empty one.
void copyBoard(const ScratchDir& from, const ScratchDir& to);

// The absolute, real path of a file of the board.
std::string realPath(const ScratchDir& dir, std::string_view relative = {});

} // namespace qb::test
