// Name comparison and number reading as the board and its operator expect them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qb {

// The one letter fold of the board, for names of users and of files alike: A-Z onto
// a-z and no other byte (code page 437 letters and the locale play no part).
inline char foldLetter(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string foldName(std::string_view name);

// Compares two names byte by byte after folding A-Z onto a-z (and no other byte);
// bytes compare unsigned; a name that ends first is the smaller. Negative, zero or
// positive.
int compareNames(std::string_view a, std::string_view b);
// Names of different lengths differ: no byte need be looked at.
inline bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compareNames(a, b) == 0;
}

// Orders names for ordered containers, as compareNames does.
struct NameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return compareNames(a, b) < 0;
  }
};

// Leading spaces and tabs, one optional sign, decimal digits up to the first other
// character; no digits gives 0; the value wraps to a signed 16-bit number.
int16_t readDecimal(std::string_view text);

} // namespace qb
