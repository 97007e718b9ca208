// The one way a run ends early. An operation that meets a fatal condition throws
// RunEnd; only `main` catches it (runGuarded, board/guardedrun.h), so that the
// diagnostic line, the message, the closing line on the error stream and the exit
// status are written in one place and tests can check a failure in-process.
#pragma once

#include <new>
#include <string>
#include <utility>

namespace qb {

struct RunEnd {
  std::string message;  // written to standard output
  int status = 3;       // the exit status
  bool abnormal = true; // adds "\nAbnormal program termination\n" on stderr
  // What failed and why, for the error stream: written there first, after the
  // program's name and a colon (for a file: its board name, its Linux path and the
  // system's reason). Empty for none.
  std::string detail;
};

// The abnormal end: message, the closing line, status 3.
[[noreturn]] void fatal(std::string message);
// The same with the diagnostic line's text (see fileProblem, board/diagnostics.h).
[[noreturn]] void fatal(std::string message, std::string detail);
// An end with its own status and no closing line (the start-up failures of compile).
[[noreturn]] void endRun(std::string message, int status, std::string detail = {});

// Runs `work`; storage that cannot be had ends the run with the numbered message of
// that place instead of an uncaught exception.
template <typename Work> decltype(auto) withStorage(const char* message, Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    fatal(message);
  }
}

// The decoded value; a decoder that found no room for it ends the run with the
// numbered message of that place, as withStorage does.
template <typename Decoded> auto withRoom(const char* message, Decoded&& decoded) {
  if (!decoded)
    fatal(message);
  return *std::forward<Decoded>(decoded);
}

} // namespace qb
