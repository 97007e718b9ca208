// The console: standard output as a byte stream of code page 437 text and ANSI
// sequences. Its writes return nothing and are not checked, alone of the platform's
// calls: a console that cannot be written to has no one to tell, and a closed
// terminal does not stop the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screenbuffer.h"
#include "records/cp437.h"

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
  // When the terminal last got the bytes written to it (steady clock, nanoseconds).
  int64_t lastFlush = 0;
};

// The console on standard output, set up for what standard output is.
Console openStandardConsole();
Console memoryConsole();

void write(Console& console, std::string_view bytes);
// Progress that the next bytes overwrite at once: a counter. A terminal gets it with
// the rest of the console's bytes, in the same order, but at most every
// kProgressInterval (or 4 KiB) instead of one write per counter step, which would
// cost the run as much as the work it counts. Any other write, a flush and the
// interrupt hand over what is held; a file or a pipe gets it like any other text.
void writeProgress(Console& console, std::string_view bytes);
inline constexpr int64_t kProgressInterval = 50'000'000; // nanoseconds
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

// Writes straight to the error stream, unbuffered.
void writeError(std::string_view bytes);

} // namespace qb
