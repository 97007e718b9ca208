// A model of the editor's console for tests: 25 rows of 80 columns that take the
// byte stream the editor writes, so that a test can compare what the screen shows.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qb::test {

struct ScreenModel {
  std::array<std::string, 25> rows; // 80 code page 437 bytes each
  int row = 1;
  int column = 1;
  ScreenModel();
};

// Feeds bytes to the model: cursor placement, "\e[K", "\e[2J" (clears and homes),
// "\e[nC", colour sequences (ignored), newline (to column 1 of the next row), CR,
// backspace and bell; a character in column 80 takes the cursor to the next row; a
// write below row 25 scrolls.
void feed(ScreenModel& screen, std::string_view bytes);
ScreenModel renderScreen(std::string_view bytes);

// One row as UTF-8, trailing blanks cut.
std::string rowText(const ScreenModel& screen, int row);
// Rows first..last as UTF-8, trailing blanks cut, each followed by "\n".
std::string screenText(const ScreenModel& screen, int first = 1, int last = 25);

} // namespace qb::test
