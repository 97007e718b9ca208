/*
 * Folds and compares names over ASCII letters alone, and reads decimal numbers with 16-bit
 * wrapping.
 */
#include "records/names.h"

#include <algorithm>

namespace qb {

std::string foldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    c = foldLetter(c);
  return folded;
}

int compareNames(std::string_view a, std::string_view b) {
  size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    // Without the casts a byte such as 0xFF could count as negative and sort below the letters.
    int difference = static_cast<unsigned char>(foldLetter(a[i])) -
                     static_cast<unsigned char>(foldLetter(b[i]));
    if (difference != 0)
      return difference;
  }
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

int16_t readDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Unsigned arithmetic makes the wrap well defined: "65537" gives 1, and "-32769" negates 32769
  // to 32767. A second sign or a blank after the sign stops the loop at 0.
  uint16_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(text[i] - '0'));
  if (negative)
    value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

} // namespace qb
