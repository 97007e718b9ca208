// Everything the editor puts on its 80 x 25 screen: the frame with the command menu,
// the fields of the current message and area, the bits text and the text viewer.
// Nothing here keeps state; the command loop hands in the values to show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/boardrecords.h"

namespace qb {

// The row of prompts, notes and typed answers.
inline constexpr int kPromptRow = 23;

struct Console;
struct Keyboard;
class File;

// The banner text on the frame's first row.
inline constexpr std::string_view kEditorBanner =
    "Quillbox 2.06!  Copyright (c) the Quillbox authors. All rights reserved.";

// The cursor placement "\e[row;columnH".
std::string cursorAt(int row, int column);
void placeCursor(Console& console, int row, int column);
// At (row,1) "\e[K" and a newline: the cursor ends at column 1 of the next row.
void clearRow(Console& console, int row);

void drawFrame(Console& console);
void redrawMenu(Console& console);

std::string bitsText(uint16_t attribute);
void paintBits(Console& console, uint16_t attribute);
void paintHeader(Console& console, const MessageHeader& header, int16_t number,
                 bool matrix);

void paintFrom(Console& console, const MessageHeader& header);
void paintTo(Console& console, const MessageHeader& header);
void paintSubject(Console& console, const MessageHeader& header);
// Blanks both net/node fields, then, in a matrix area only, writes both values.
void paintAddresses(Console& console, const MessageHeader& header, bool matrix);
void paintAreaNumber(Console& console, int16_t area);
// The area type text at the cursor.
void paintAreaType(Console& console, uint16_t areaType);
void paintMessageNumber(Console& console, int16_t number);
void paintLow(Console& console, int16_t low);
void paintHigh(Console& console, int16_t high);

struct TextPage {
  std::string text;    // printable bytes and newlines
  bool endMet = false; // a read met the end of the message file
};
// The next page of a message text from the file's position: at most 800 bytes
// consumed and at most 10 line ends.
TextPage readTextPage(File& file);

// Pages through the text from the file's position in rows 12 to 23, then gives the
// lower half back to the menu; the file is left just after the header. False when the
// file could not be read (what was read is shown, as far as it went).
bool viewText(Console& console, Keyboard& keyboard, File& file);

} // namespace qb
