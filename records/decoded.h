// How a codec fails: bytes that end before what they announce, a list without its end,
// or no room for what they announce. The codecs say which; the program that reads the
// file says it in its own words.
#pragma once

#include <cstdint>

#include "records/outcome.h"

namespace qb {

enum class DecodeError : uint8_t {
  truncated,   // the bytes end before what they announce
  noEndOfList, // a list that must end within its slots does not
  noRoom,      // no storage for what the bytes announce
};

// The failure and where it met it: the part of the file (a codec's own numbering, 0
// for a file of one part).
struct DecodeFailure {
  DecodeError error = DecodeError::truncated;
  unsigned part = 0;
};

template <typename T> using Decoded = Outcome<T, DecodeFailure>;

} // namespace qb
