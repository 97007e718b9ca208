// The end of a run that an operation under test reaches, for tests of the fatal path.
#pragma once

#include <optional>
#include <utility>

#include "records/fatal.h"

namespace qb::test {

// The RunEnd that `operation` throws, or empty when it returns.
template <typename Operation> std::optional<RunEnd> runEndOf(Operation&& operation) {
  try {
    std::forward<Operation>(operation)();
  } catch (const RunEnd& end) {
    return end;
  }
  return std::nullopt;
}

} // namespace qb::test
