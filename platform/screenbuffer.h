// What the program has drawn on the top-left 80 x 25 of a terminal, kept so that the
// screen can be drawn again whole when the window has been cleared or changed size.
//
// It takes the bytes the console writes and follows them as a terminal does: cursor
// placement, erase to the end of the row, erase of the screen (the cursor stays where
// it is), cursor right, the colour sequences, newline (carriage return and line feed,
// as the terminal's output translation makes it), carriage return and backspace. A
// character written into column 80 leaves the cursor there until the next character
// wraps it to the next row. Bytes are code page 437; nothing else is kept.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qb {

struct CellStyle {
  uint8_t foreground = 9; // 0 to 7, or 9 for the terminal's own colour
  uint8_t background = 9;
  bool bold = false;
  bool operator==(const CellStyle&) const = default;
};

struct ScreenCell {
  char byte = ' ';
  CellStyle style;
  bool operator==(const ScreenCell&) const = default;
};

struct ScreenBuffer {
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  std::array<std::array<ScreenCell, kColumns>, kRows> cells{};
  int row = 1;
  int column = 1;
  bool wrapPending = false; // a character filled column 80; the next one wraps
  CellStyle style;          // the colour in force
  std::string unfinished;   // the start of a control sequence cut by a write
};

void feedScreen(ScreenBuffer& screen, std::string_view bytes);

// The bytes that draw the kept screen whole on a cleared terminal and leave the cursor
// and the colour as they were.
std::string screenDrawing(const ScreenBuffer& screen);

} // namespace qb
