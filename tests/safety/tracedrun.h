// Runs of the programs under strace, which stops them at a chosen system call: a
// signal delivered there, or a kill in the middle of the run.
#pragma once

#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace qb::test {

// The calls at which a run changes the disk; a kill may come at any of them.
inline const char* const kChangingCalls =
    "write,pwrite64,fsync,rename,renameat,renameat2,link,linkat,unlink,unlinkat,"
    "ftruncate";

// The strace on the PATH; empty when none is installed (tools/install-deps.sh installs
// it, so only a machine set up by other means goes without).
std::string installedStrace();
// Why the installed strace cannot trace here (what it said, and its status); empty when
// it can. A strace that is there but cannot trace (no ptrace in a container) fails the
// tests that need it, visibly, instead of skipping them.
std::string straceProblem();

// One traced call of a run: its name and its arguments as strace shows them.
struct TracedCall {
  std::string name;
  std::string arguments;
};

// The changing calls of an uninterrupted run, in order.
std::vector<TracedCall> changingCalls(const std::string& program,
                                      const std::vector<std::string>& args,
                                      const std::filesystem::path& directory);
// The calls of an uninterrupted run that strace's list `calls` names, in order, each
// descriptor in the arguments followed by its path ("3</abs/dir>").
std::vector<TracedCall> callsWithPaths(const std::string& calls,
                                       const std::string& program,
                                       const std::vector<std::string>& args,
                                       const std::filesystem::path& directory);

// Runs the program with `signal` (a name: KILL, TERM, ...) delivered as it enters the
// `nth` call named `call`.
RunResult runStoppedAt(const std::string& call, int nth, const std::string& signal,
                       const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& directory,
                       std::string_view input = {});

} // namespace qb::test
