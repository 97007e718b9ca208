#include "board/boardlock.h"

#include <cstdlib>

#include "board/diagnostics.h"
#include "platform/file.h"
#include "records/fatal.h"
#include "records/text.h"

namespace qb {
namespace {

constexpr std::chrono::seconds kRunWait{60};
constexpr std::chrono::seconds kEditWait{5};

std::string holderText(const std::string& holder) {
  return holder.empty() ? std::string("another run") : holder;
}

// "60 s", "0.25 s".
std::string secondsText(std::chrono::milliseconds wait) {
  return formatText("%g s", static_cast<double>(wait.count()) / 1000);
}

} // namespace

std::chrono::milliseconds runLockWait() {
  const char* text = std::getenv("QUILLBOX_LOCK_WAIT");
  if (!text || *text == '\0')
    return kRunWait;
  char* end = nullptr;
  double seconds = std::strtod(text, &end);
  if (*end != '\0' || !(seconds >= 0) || seconds > 86400)
    return kRunWait;
  return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

std::chrono::milliseconds editLockWait() {
  return std::min<std::chrono::milliseconds>(runLockWait(), kEditWait);
}

Result<BoardLock> lockBoardForRun(Diagnostics& diagnostics, std::string_view command) {
  BoardLock lock(kLockFileName);
  auto wait = runLockWait();
  std::string where =
      std::string(kLockFileName) + " (" + absoluteHostPath(kLockFileName) + ")";
  std::string firstHolder;
  auto outcome = lock.take(wait, command, [&](const std::string& holder) {
    firstHolder = holder;
    writeDiagnostic(diagnostics, "waiting up to " + secondsText(wait) + " for " +
                                     holderText(holder) + ", which holds " + where);
  });
  if (!outcome) {
    // A read-only file system is the caller's to tell: the run can change nothing.
    if (outcome.error().is(std::errc::read_only_file_system))
      return outcome.error();
    // A run without the lock could lose another run's mail: it is as good as busy.
    endRun("\nThe board's lock could not be taken; nothing was done.  Abort!\n\n",
           kBusyStatus, where + ": " + outcome.error().text() + "; nothing was written");
  }
  if (*outcome == BoardLock::Outcome::taken)
    return lock;
  std::string holder = lock.holder();
  endRun("\nThe board is busy with another run; nothing was done.  Abort!\n\n",
         kBusyStatus,
         where + ": still held by " + holderText(holder.empty() ? firstHolder : holder) +
             "; nothing was written");
}

EditLock lockBoardForEdit(std::string_view command) {
  BoardLock lock(kLockFileName);
  std::string firstHolder;
  auto outcome = lock.take(editLockWait(), command,
                           [&](const std::string& holder) { firstHolder = holder; });
  if (outcome == BoardLock::Outcome::busy) {
    std::string now = lock.holder();
    return EditBusy{holderText(now.empty() ? firstHolder : now), std::nullopt};
  }
  if (outcome == BoardLock::Outcome::taken)
    return std::optional<BoardLock>(std::move(lock));
  // A read-only board refuses the write itself; any other failure keeps it from going
  // on without the lock.
  if (outcome.error().is(std::errc::read_only_file_system))
    return std::optional<BoardLock>();
  return EditBusy{{}, outcome.error()};
}

} // namespace qb
