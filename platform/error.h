// How a call into the operating system fails: one value for every failure, the
// system's error number and the host path it concerns, so that whoever ends the run
// or notes the failure names the file and the reason without asking the system again.
// A few refusals are the system's own rules rather than the kernel's (a link that ends
// at what is no regular file); they carry a reason of their own instead of a number.
#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

namespace qb {

// The refusals that no error number of the system names.
enum class Refusal {
  none,
  linkToNoFile, // a symbolic link that ends at a FIFO, a device, a directory, a socket
};

struct Error {
  int code = 0;                    // the system's error number; 0 for a refusal
  Refusal refusal = Refusal::none; // why, when no error number tells it
  std::string path;                // the host path it concerns; empty when none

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
    return Error{code, refusal, std::move(otherPath)};
  }
};

// The failure of the call just made, by its error number, for `path`.
Error lastError(std::string path = {});
// A refusal of the system's own for `path`.
Error refused(Refusal refusal, std::string path);
// A failure for a reason chosen by the caller (no free number is EEXIST).
Error errorOf(std::errc reason, std::string path);

// A value or the failure that kept it from being made.
template <typename T> class [[nodiscard]] Result {
public:
  Result(T value) : outcome_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : outcome_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return outcome_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& operator*() & { return std::get<0>(outcome_); }
  const T& operator*() const& { return std::get<0>(outcome_); }
  T&& operator*() && { return std::get<0>(std::move(outcome_)); }
  T* operator->() { return &std::get<0>(outcome_); }
  const T* operator->() const { return &std::get<0>(outcome_); }
  // The failure; only for a result that is not ok().
  const Error& error() const { return std::get<1>(outcome_); }

  // Whether it holds that value: a failure equals none.
  friend bool operator==(const Result& result, const T& value) {
    return result.ok() && *result == value;
  }

private:
  std::variant<T, Error> outcome_;
};

// The outcome of a step that yields nothing but may fail.
template <> class [[nodiscard]] Result<void> {
public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

private:
  std::optional<Error> error_;
};

using Status = Result<void>;

} // namespace qb
