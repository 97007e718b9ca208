// The board's lock as the programs take it (platform/lock.h): compile and update for
// the whole run, the editor around each write.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/lock.h"

namespace qb {

struct Diagnostics;

// The exit status of a run that gave up waiting for the lock.
inline constexpr int kBusyStatus = 4;

// How long a run waits for the lock: QUILLBOX_LOCK_WAIT seconds when that is set to a
// number, 60 seconds otherwise.
std::chrono::milliseconds runLockWait();
// How long the editor waits before it tells the operator the board is busy: the run's
// wait, but at most 5 seconds.
std::chrono::milliseconds editLockWait();

// Takes the lock for a run of `command` ("quillbox update"), saying on the error stream
// that it waits and for whom. A run that still finds it held after runLockWait() ends
// with status 4 before it has read or written anything. A board directory where the
// lock file cannot be made (a read-only board) is run without it, with a warning:
// such a run can change nothing there anyway.
std::optional<BoardLock> lockBoardForRun(Diagnostics& diagnostics,
                                         std::string_view command);

// Takes the lock for one write of the editor; empty when another run kept it for
// editLockWait(), with `holder` telling who ("PID COMMAND"). A lock file that cannot
// be made is no reason to refuse the write.
struct EditLock {
  std::optional<BoardLock> lock;
  bool busy = false;
  std::string holder;
};
EditLock lockBoardForEdit(std::string_view command);

} // namespace qb
