// The checks of a board that a run left part way, by a kill or a power cut, and of the
// board that the next run makes of it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace qb::test {

// A run to interrupt: the board it starts from, and the program with its arguments.
struct Scenario {
  const char* what;
  std::function<void(const ScratchDir&)> prepare;
  std::string program;
  std::vector<std::string> args;
  // Received messages are not listed (rmsgs nodisplay): a kept source marked received
  // by a run killed before its commit is passed over by the next run.
  bool receivedHidden = false;
};

// What a kill or a power cut leaves, before any other run: no message torn or empty,
// the state files of one run (or a commit under way), no notices of two callers.
// `before` and `after` are the board before and after an uninterrupted run.
void checkKilledBoard(const std::map<std::string, std::string>& before,
                      const std::map<std::string, std::string>& after,
                      const std::map<std::string, std::string>& now);

// The board after the next run, where the cut left copies twice: every message of the
// uninterrupted run is there, and each one more is a forwarded copy that stands twice
// in the netmail directory. Returns how many more there are.
size_t checkDuplicates(const ScratchDir& dir,
                       const std::map<std::string, std::string>& after);

// The paths at which two boards differ, one a line ("NAME: only in the first", "only
// in the second", "differs"); empty when they are the same.
std::string boardDifference(const std::map<std::string, std::string>& have,
                            const std::map<std::string, std::string>& want);

} // namespace qb::test
