// A value, or the failure that kept it from being made: what every call that can fail
// returns, so that the caller must look (platform/error.h names the system's failures,
// records/decoded.h those of the codecs).
#pragma once

#include <optional>
#include <utility>
#include <variant>

namespace qb {

template <typename T, typename E> class [[nodiscard]] Outcome {
public:
  Outcome(T value) : outcome_(std::in_place_index<0>, std::move(value)) {}
  Outcome(E error) : outcome_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return outcome_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& operator*() & { return std::get<0>(outcome_); }
  const T& operator*() const& { return std::get<0>(outcome_); }
  T&& operator*() && { return std::get<0>(std::move(outcome_)); }
  T* operator->() { return &std::get<0>(outcome_); }
  const T* operator->() const { return &std::get<0>(outcome_); }
  // The failure; only for an outcome that is not ok().
  const E& error() const { return std::get<1>(outcome_); }

  // Whether it holds that value: a failure equals none.
  friend bool operator==(const Outcome& outcome, const T& value) {
    return outcome.ok() && *outcome == value;
  }

private:
  std::variant<T, E> outcome_;
};

// The outcome of a step that yields nothing but may fail.
template <typename E> class [[nodiscard]] Outcome<void, E> {
public:
  Outcome() = default;
  Outcome(E error) : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const E& error() const { return *error_; }

private:
  std::optional<E> error_;
};

} // namespace qb
