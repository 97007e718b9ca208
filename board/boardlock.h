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
// that it waits and for whom. A run that still finds it held after runLockWait(), or
// that can neither make nor open the lock file, ends with status 4 before it has read
// or written anything. Empty on a read-only file system, where the run can change
// nothing: the caller ends it as its first write would. Fails only so.
Result<BoardLock> lockBoardForRun(Diagnostics& diagnostics, std::string_view command);

// Why the editor may not write now: another run kept the board's lock for
// editLockWait(), or the lock file can be neither made nor opened.
struct EditBusy {
  std::string holder;         // who kept it ("PID COMMAND", "another run")
  std::optional<Error> error; // why the lock could not be taken; none when it is held
};
// The lock for one write of the editor, held while it lives; none on a read-only file
// system, where the write fails of itself. Or why the write must not go on.
using EditLock = Outcome<std::optional<BoardLock>, EditBusy>;
EditLock lockBoardForEdit(std::string_view command);

} // namespace qb
