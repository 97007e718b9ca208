// The console: standard output as a byte stream of code page 437 text and ANSI
// sequences.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/screenbuffer.h"

namespace qb {

enum class ConsoleSink {
  descriptor, // a file descriptor (standard output)
  memory,     // kept in `captured`, for tests
};

struct Console {
  ConsoleSink sink = ConsoleSink::descriptor;
  int fd = 1;
  // Standard output is a terminal. It gets every byte at once (a typed key must show
  // at once); a file or a pipe gets them in blocks.
  bool terminal = false;
  // A UTF-8 terminal shows code page 437 bytes as their Unicode characters.
  bool utf8 = false;
  // A terminal of any other character set gets ASCII look-alikes for them, one
  // column each, so that the layout stands where it belongs.
  bool ascii = false;
  // Whether `screen` follows what is written, so that it can be drawn again whole.
  bool keepsScreen = false;
  ScreenBuffer screen;
  std::string pending;
  std::string captured;
};

// The console on standard output, set up for what standard output is.
Console openStandardConsole();
Console memoryConsole();

void write(Console& console, std::string_view bytes);
// Writes what does not belong to the kept screen: a note over it that the next
// `redrawScreen` takes away again.
void writeTransient(Console& console, std::string_view bytes);
// Draws the kept screen again whole, cursor and colour included.
void redrawScreen(Console& console);

// The bytes that clear the screen. A DOS console also puts the cursor at the top left;
// a real terminal leaves it where it was, so there the cursor is sent home as well.
inline std::string_view clearScreenText(const Console& console) {
  return console.terminal ? "\x1b[2J\x1b[H" : "\x1b[2J";
}
void flush(Console& console);

// Whether the locale's character set, which is the terminal's, is UTF-8.
bool localeUsesUtf8();

// The UTF-8 form of one code page 437 byte.
std::string_view cp437ToUtf8(unsigned char byte);
std::string cp437TextToUtf8(std::string_view bytes);
// The code page 437 byte of one character in UTF-8 (0x80 to 0xFF), or nothing when
// the code page has no such character.
std::optional<unsigned char> cp437ByteOf(std::string_view utf8);
// Box lines as "|", "-" and "+", every other byte above 0x7F as "?".
std::string cp437TextToAscii(std::string_view bytes);

// Writes straight to the error stream, unbuffered.
void writeError(std::string_view bytes);

} // namespace qb
