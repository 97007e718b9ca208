// Everything the editor puts on its 80 x 25 screen: the frame with the command menu,
// the fields of the current message and area, the bits text and the text viewer.
// Nothing here keeps state; the command loop hands in the values to show and what the
// last paint left on the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "records/boardrecords.h"
#include "records/version.h"

namespace qb {

// The row of prompts, notes and typed answers.
inline constexpr int kPromptRow = 23;

struct Console;
struct Keyboard;
class File;

// The banner text on the frame's first row.
inline constexpr auto kEditorBannerText =
    joinTexts("Quillbox ", kVersionText,
              "!  Copyright (c) the Quillbox authors. All rights reserved.");
inline constexpr std::string_view kEditorBanner = textOf(kEditorBannerText);

// The cursor placement "\e[row;columnH".
std::string cursorAt(int row, int column);
void placeCursor(Console& console, int row, int column);
// At (row,1) "\e[K" and a newline: the cursor ends at column 1 of the next row.
void clearRow(Console& console, int row);

void drawFrame(Console& console);
void redrawMenu(Console& console);

// What the last paint left of the values that are written whole and may run past
// their blanks: the length of each text as written, all 0 on a fresh frame. The next
// paint clears what ran past the blank and draws the frame there again.
struct PaintedLengths {
  size_t bits = 0;
  size_t origin = 0;
  size_t destination = 0;
};

std::string bitsText(uint16_t attribute);
// Repaints the Bits field: whatever the text painted last ran past the blank is
// cleared and the box lines it covered are drawn again.
void paintBits(Console& console, uint16_t attribute, PaintedLengths& painted);
// Whether the net/node fields show their values: only a matrix area's messages have
// addresses that mean anything.
enum class Addresses { hidden, shown };

void paintHeader(Console& console, const MessageHeader& header, int16_t number,
                 Addresses addresses, PaintedLengths& painted);

void paintFrom(Console& console, const MessageHeader& header);
void paintTo(Console& console, const MessageHeader& header);
void paintSubject(Console& console, const MessageHeader& header);
// Blanks both net/node fields, clears what the values painted last ran past the blanks
// and draws the frame there again, then, when they are shown, writes both values.
void paintAddresses(Console& console, const MessageHeader& header, Addresses addresses,
                    PaintedLengths& painted);
void paintAreaNumber(Console& console, int16_t area);
// The area type text at the cursor.
void paintAreaType(Console& console, uint16_t areaType);
void paintMessageNumber(Console& console, int16_t number);
void paintLow(Console& console, int16_t low);
void paintHigh(Console& console, int16_t high);

struct TextPage {
  std::string text; // the characters shown (code page 437) and newlines
  size_t end = 0;   // where the next page starts
};
// The page of a message text that starts at `from`: at most 800 bytes consumed, at
// most 10 line ends and, given `rowRoom`, at most that many rows of 80 columns filled
// (a line end fills its row, a character in column 80 too). 0x0D, 0x0A and 0x8D end a
// line, CR LF as one; other control bytes and DEL are dropped.
TextPage readTextPage(std::string_view text, size_t from,
                      std::optional<int> rowRoom = std::nullopt);
// Whether a page from `from` on would show any character.
bool textFollows(std::string_view text, size_t from);

// Pages through the text from the file's position in rows 12 to 23, then gives the
// lower half back to the menu; the file is left just after the header. On a terminal a
// page ends where its rows reach the prompt's row. Fails when the file could not be
// read (what was read is shown, as far as it went).
Status viewText(Console& console, Keyboard& keyboard, File& file);

} // namespace qb
