// The board's lock: one run at a time that changes the board. compile and update hold
// it for the whole run, the editor for each write; quillnote, which changes only its
// own notices, takes none. It is an advisory lock (flock) of the file kLockFileName in
// the board's directory, which also tells a waiting run who holds it: the holder's
// process id and command.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/interrupt.h"

namespace qb {

inline constexpr const char* kLockFileName = ".quillbox.lock";

class BoardLock {
public:
  // The lock of the file at `hostPath`, not yet taken.
  explicit BoardLock(std::string hostPath) : path_(std::move(hostPath)) {}
  BoardLock(BoardLock&& other) noexcept;
  BoardLock& operator=(BoardLock&&) = delete;
  BoardLock(const BoardLock&) = delete;
  ~BoardLock(); // releases the lock if held

  enum class Outcome { taken, busy };
  // Takes the lock, creating the file, waiting at most `wait` for another holder to
  // let go. `onBusy` is called once, with the holder's text, when the lock is held by
  // another. When taken, the file names this process and `command` (unless it is
  // another user's file that this one may only read). Fails when the file can be
  // neither made nor opened, or cannot be locked.
  Result<Outcome> take(std::chrono::milliseconds wait, std::string_view command,
                       const std::function<void(const std::string& holder)>& onBusy);
  // What the current holder wrote: "PID COMMAND", or empty (also when the process
  // named there no longer runs).
  std::string holder() const;
  // Lets go. The file is removed first, while still held, so that the board's
  // directory keeps nothing of a run that has ended; a waiter that then gets the
  // lock of the removed file sees that it is no longer the board's and tries again.
  void release();

private:
  std::string path_;
  int fd_ = -1;
  bool writable_ = true; // false for a file another user made, locked read-only
  bool held_ = false;
  // While held, a signal that ends the run removes the file as release() would.
  std::optional<TemporaryName> signalName_;
};

} // namespace qb
