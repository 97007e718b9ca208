// How a call into the operating system fails: one value for every failure, the
// system's error number and the host path it concerns, so that whoever ends the run
// or notes the failure names the file and the reason without asking the system again.
// A few refusals are the system's own rules rather than the kernel's (a link that ends
// at what is no regular file); they carry a reason of their own instead of a number.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "records/outcome.h"

namespace qb {

// The refusals that no error number of the system names.
enum class Refusal {
  none,
  linkToNoFile, // a symbolic link that ends at a FIFO, a device, a directory, a socket
  // A link that a write does not follow: its owner is neither the user who runs the
  // program nor the owner of the directory the link stands in (the rule the kernel
  // applies in sticky directories), so that a user who may only add names to the
  // board's directory cannot make a run of root write where that user could not.
  linkOfStranger,  // the link a file's name is
  driveOfStranger, // the drive_x link a board path leads through
  // A commit record that another user wrote: what it says to rename over what is
  // obeyed only from root, the runner or the directory's owner.
  recordOfStranger,
};

struct Error {
  int code = 0;                    // the system's error number; 0 for a refusal
  Refusal refusal = Refusal::none; // why, when no error number tells it
  std::string path;                // the host path it concerns; empty when none
  uint32_t owner = 0;              // a stranger's refusal: the owner it names

  // Whether the system failed for that reason.
  bool is(std::errc reason) const { return code == static_cast<int>(reason); }
  // Whether there is no such file: the name is missing, or a directory on its path is.
  bool missing() const {
    return is(std::errc::no_such_file_or_directory) || is(std::errc::not_a_directory);
  }
  // The reason as the sysop reads it: the system's text, or that of the refusal.
  std::string text() const;
  // The same failure told of another path: the file the caller knows by that name.
  Error at(std::string otherPath) const {
    return Error{code, refusal, std::move(otherPath), owner};
  }
};

// The failure of the call just made, by its error number, for `path`.
Error lastError(std::string path = {});
// A refusal of the system's own for `path`; a stranger's refusal names the owner.
Error refused(Refusal refusal, std::string path, uint32_t owner = 0);
// A failure for a reason chosen by the caller (no free number is EEXIST).
Error errorOf(std::errc reason, std::string path);

// A value or the system's failure that kept it from being made.
template <typename T> using Result = Outcome<T, Error>;
// The outcome of a step that yields nothing but may fail.
using Status = Outcome<void, Error>;

} // namespace qb
