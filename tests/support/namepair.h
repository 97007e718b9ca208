// A rule's pair of names for tests, header only: the tests of the pure records use it
// as well as those that link the test support.
#pragma once

#include <string_view>

#include "records/controlcodec.h"

namespace qb::test {

inline NamePair namePair(std::string_view first, std::string_view second) {
  NamePair pair;
  pair.firstName.set(first);
  pair.secondName.set(second);
  return pair;
}

} // namespace qb::test
