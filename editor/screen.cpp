#include "editor/screen.h"

#include <algorithm>

#include "editor/input.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/keys.h"
#include "records/text.h"

namespace qb {
namespace {

constexpr int kColumns = 80;
constexpr size_t kPageBytes = 800;
constexpr int kPageLines = 10;
// The viewer's first row; its pages end above the prompt's row.
constexpr int kTextRow = 12;
constexpr char kMenuRule[] = "\x1b[35m";
constexpr char kValueColour[] = "\x1b[0;36;40m";
constexpr char kBoxColour[] = "\x1b[1;32;40m";
// The characters of a bits text that row 7 holds from column 10.
constexpr size_t kBitsRowRoom = 71;

std::string repeated(char byte, size_t count) {
  return std::string(count, byte);
}

const std::string kBlank38(38, ' ');
const std::string kBlank7(7, ' ');

// The menu rows 12 to 22, one write each; a long row is split over lines, which the
// missing-comma check takes for a slip.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
constexpr std::string_view kMenuRows[] = {
    "\x1b[33mCommmands :  "
    "\x1b[1;32mT\x1b[0;36;40m)o\x1b[14C\x1b[1;32mP\x1b[0;36;40m)rivate"
    "\x1b[6C\x1b[1;32mR\x1b[0;36;40m)ecieved\x1b[8C\x1b[1;32mK\x1b[0;36;40m)ill/Sent\n",
    "\x1b[13C\x1b[1;32mF\x1b[0;36;40m)rom\x1b[12C\x1b[1;32mC\x1b[0;36;40m)rash\x1b[8C"
    "\x1b[1;32m=\x1b[0;36;40m)Sent\x1b[11C\x1b[1;32mH\x1b[0;36;40m)old\n",
    "\x1b[13C\x1b[1;32mS\x1b[0;36;40m)ubject\x1b[9C\x1b[1;32mU\x1b[0;36;40m)pdate REQ   "
    "\x1b[1;32mE\x1b[0;36;40m)nclosed file   \x1b[1;32mG\x1b[0;36;40m)et File\n",
    "\x1b[13C\x1b[1;32mO\x1b[0;36;40m)rigin Net/Node\x1b[15C\x1b[1;32mD\x1b[0;36;40m)"
    "estination Net/Node\n",
    "\n",
    "\x1b[16C\x1b[1;32m+\x1b[0;36;40m)Next message\x1b[18C\x1b[1;32mZ\x1b[0;36;40m)ap "
    "this "
    "message\n",
    "\x1b[16C\x1b[1;32m-\x1b[0;36;40m)Previous "
    "message\x1b[14C\x1b[1;32mQ\x1b[0;36;40m)uit\n",
    "\x1b[16C\x1b[1;32m#\x1b[0;36;40m)Goto message #\x1b[16C\x1b[1;32mA\x1b[0;36;40m)rea "
    "change\n",
    "\x1b[16C\x1b[1;32mV\x1b[0;36;40m)iew associated "
    "message\x1b[8C\x1b[1;32m*\x1b[0;36;40m)"
    "Print message\n",
    "\x1b[16C\x1b[1;32mM\x1b[0;36;40m)ove "
    "message\x1b[19C\x1b[1;32m^\x1b[0;36;40m)Redraw\n",
    "\x1b[16C                  \x1b[1;32mESC\x1b[0;36;40m to cancel\n",
};
// NOLINTEND(bugprone-suspicious-missing-comma)

void writeMenuRows(Console& console, std::string_view firstRowPrefix) {
  write(console, std::string(firstRowPrefix) + std::string(kMenuRows[0]));
  for (size_t i = 1; i < std::size(kMenuRows); ++i)
    write(console, kMenuRows[i]);
}

// Writes plain text that starts at `column`. The editor's console moves to the next
// row as soon as a character fills column 80; a terminal wider than that would carry
// on, and one of exactly that width waits for the next character. On a terminal the
// row is therefore ended explicitly, so the text lands where the console puts it.
void writeFlowing(Console& console, int column, std::string_view text) {
  if (!console.terminal) {
    write(console, text);
    return;
  }
  std::string out;
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') {
      column = 1;
      continue;
    }
    if (++column > kColumns) {
      out += "\r\n";
      column = 1;
    }
  }
  write(console, out);
}

void clearRows(Console& console, int first, int last) {
  for (int row = first; row <= last; ++row)
    clearRow(console, row);
}

// A header's texts come from anyone on the network. A terminal would take their
// control bytes as commands: an escape sequence can rewrite the screen, or make the
// terminal answer with bytes that then arrive as keys. There they show as '?'.
std::string shownValue(const Console& console, std::string_view value) {
  std::string shown(value);
  if (!console.terminal)
    return shown;
  for (char& c : shown) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      c = '?';
  }
  return shown;
}

bool isLineEnd(uint8_t byte) {
  return byte == 0x0D || byte == 0x0A || byte == 0x8D;
}

// A byte of a message text that shows as a character other than a blank: printable
// ASCII, or a letter or sign of code page 437.
bool isShownCharacter(uint8_t byte) {
  return (byte > 0x20 && byte < 0x7F) || (byte >= 0x80 && byte != 0x8D);
}

// A terminal that cannot show code page 437 (its locale is not UTF-8) gets "?" for
// every character above 0x7F of a text; a script's stream gets the bytes.
std::string textForScreen(const Console& console, std::string_view text) {
  std::string shown(text);
  if (!console.terminal || console.utf8)
    return shown;
  for (char& c : shown)
    if (static_cast<uint8_t>(c) >= 0x80)
      c = '?';
  return shown;
}

void paintField(Console& console, int row, int column, std::string_view blank,
                std::string_view value) {
  write(console, cursorAt(row, column) + std::string(blank));
  write(console, cursorAt(row, column) + shownValue(console, value));
}

} // namespace

std::string cursorAt(int row, int column) {
  return formatText("\x1b[%d;%dH", row, column);
}

void placeCursor(Console& console, int row, int column) {
  write(console, cursorAt(row, column));
}

void clearRow(Console& console, int row) {
  write(console, cursorAt(row, 1) + "\x1b[K\n");
}

void drawFrame(Console& console) {
  const char B3 = '\xB3', C4 = '\xC4';
  write(console, std::string(clearScreenText(console)) + "\x1b[2C\x1b[35;40m" +
                     std::string(kEditorBanner) + "\n");
  write(console, "\x1b[53C\x1b[1;32m\xDA" + repeated(C4, 24) + "\xBF\n");
  write(console, std::string("  \x1b[0;36;40mFrom :\x1b[45C\x1b[1;32m") + B3 +
                     " \x1b[0;36;40mArea    :\x1b[14C\x1b[1;32m" + B3 + "\n");
  write(console, std::string("  \x1b[0;36;40mTo   :\x1b[45C\x1b[1;32m") + B3 +
                     " \x1b[0;36;40mMessage :\x1b[14C\x1b[1;32m" + B3 + "\n");
  write(console, std::string("  \x1b[0;36;40mDate :\x1b[45C\x1b[1;32m") + B3 +
                     "\x1b[24C" + B3 + "\n");
  write(console, repeated(C4, 53) +
                     "\xB4 \x1b[0;36;40mLow :\x1b[7CHigh:\x1b[6C\x1b[1;32m" + B3 + "\n");
  write(console,
        "  \x1b[0;36;40mBits :\x1b[45C\x1b[1;32m\xC3" + repeated(C4, 24) + "\xD9\n");
  write(console, repeated(C4, 53) + "\xB4\n");
  write(console,
        "\x1b[12C\x1b[0;36;40mOrigin:\x1b[11CDestination:\x1b[11C\x1b[1;32m\xC0" +
            repeated(C4, 25) + "\n");
  write(console, "  \x1b[0;36;40mSubj :\n");
  // The rule fills row 11 and carries the cursor to row 12 (see writeFlowing).
  std::string rule = kMenuRule + repeated(C4, kColumns);
  if (console.terminal)
    rule += "\r\n";
  writeMenuRows(console, rule);
}

void redrawMenu(Console& console) {
  clearRows(console, 12, 22);
  write(console, cursorAt(12, 1));
  writeMenuRows(console, "");
}

std::string bitsText(uint16_t attribute) {
  static constexpr const char* kNames[16] = {
      "PVT ",      "CRASH ",     "RECV ",   "SENT ",   "W/FILE ", "FWD ",
      "ORPHAN ",   "KILL/SEND ", nullptr,   "HOLD ",   nullptr,   "FILE REQ ",
      "RECP REQ ", "RET RECP ",  "AT REQ ", "UPD REQ "};
  std::string text;
  for (unsigned bit = 0; bit < 16; ++bit)
    if ((attribute & (1u << bit)) && kNames[bit])
      text += kNames[bit];
  return text;
}

// Draws again what a bits text of `length` characters ran over past its blank: the
// rest of row 7 with the box's corner and line, and past 71 characters the rule of
// row 8, each in the colours the frame gave it. Columns the frame never wrote are
// erased in the console's own colours.
void restoreBehindBits(Console& console, size_t length) {
  if (length <= kBlank38.size())
    return;
  const char C4 = '\xC4';
  write(console, cursorAt(7, 48) + "\x1b[0m\x1b[K" + cursorAt(7, 54) + kBoxColour +
                     "\xC3" + repeated(C4, 24) + "\xD9");
  if (length > kBitsRowRoom)
    write(console, cursorAt(8, 1) + repeated(C4, 53) + "\xB4");
  write(console, kValueColour);
}

void paintBits(Console& console, uint16_t attribute, PaintedLengths& painted) {
  std::string text = bitsText(attribute);
  write(console, cursorAt(7, 10) + kBlank38);
  restoreBehindBits(console, painted.bits);
  write(console, cursorAt(7, 10));
  writeFlowing(console, 10, text);
  painted.bits = text.size();
}

void paintFrom(Console& console, const MessageHeader& header) {
  paintField(console, 3, 10, kBlank38, header.fromName.text());
}

void paintTo(Console& console, const MessageHeader& header) {
  paintField(console, 4, 10, kBlank38, header.toName.text());
}

void paintSubject(Console& console, const MessageHeader& header) {
  paintField(console, 10, 10, "\x1b[K\n", header.subject.text());
}

// A net/node field of row 9 and the frame's piece after it, which a value longer than
// the field's blank runs over ("%d/%d" is up to 13 characters).
struct AddressField {
  int column;
  int frameColumn;
  std::string_view frame; // drawn again in its own colours, ending in the value colour
};

const std::string kDestinationLabel = std::string(kValueColour) + "Destination:";
const std::string kLowerBoxCorner =
    std::string(kBoxColour) + "\xC0" + repeated('\xC4', 25) + kValueColour;
const AddressField kOriginField{20, 31, kDestinationLabel};
const AddressField kDestinationField{43, 54, kLowerBoxCorner};

// Clears what a value of `length` characters ran past the field's blank, and draws the
// frame's piece again when the value reached it. The columns before that piece, which
// the frame never wrote, are erased in the console's own colours.
void restoreBehindAddress(Console& console, const AddressField& field, size_t length) {
  if (length <= kBlank7.size())
    return;
  int blankEnd = field.column + static_cast<int>(kBlank7.size());
  int reached = field.column + static_cast<int>(length);
  int erased = std::min(reached, field.frameColumn) - blankEnd;
  std::string out = cursorAt(9, blankEnd) + "\x1b[0m" + std::string(erased, ' ');
  if (reached > field.frameColumn)
    out += cursorAt(9, field.frameColumn) + std::string(field.frame);
  else
    out += kValueColour;
  write(console, out);
}

void blankAddress(Console& console, const AddressField& field, size_t shownBefore) {
  write(console, cursorAt(9, field.column) + kBlank7);
  restoreBehindAddress(console, field, shownBefore);
}

void paintAddresses(Console& console, const MessageHeader& header, Addresses addresses,
                    PaintedLengths& painted) {
  blankAddress(console, kOriginField, painted.origin);
  blankAddress(console, kDestinationField, painted.destination);
  painted.origin = 0;
  painted.destination = 0;
  if (addresses == Addresses::hidden)
    return;
  std::string origin = formatText("%d/%d", header.origNet, header.origNode);
  std::string destination = formatText("%d/%d", header.destNet, header.destNode);
  write(console, cursorAt(9, kOriginField.column) + origin);
  write(console, cursorAt(9, kDestinationField.column) + destination);
  painted.origin = origin.size();
  painted.destination = destination.size();
}

void paintHeader(Console& console, const MessageHeader& header, int16_t number,
                 Addresses addresses, PaintedLengths& painted) {
  paintTo(console, header);
  paintFrom(console, header);
  paintField(console, 5, 10, kBlank38, header.dateText.text());
  paintSubject(console, header);
  paintAddresses(console, header, addresses, painted);
  paintMessageNumber(console, number);
  paintBits(console, header.attribute, painted);
}

void paintAreaNumber(Console& console, int16_t area) {
  write(console, cursorAt(3, 65) + formatText("%02d", area));
}

void paintAreaType(Console& console, uint16_t areaType) {
  if (areaType & kAreaMatrix)
    write(console, "MATRIX");
  else if (areaType & kAreaEcho)
    write(console, "ECHO  ");
  else
    write(console, "LOCAL ");
}

void paintMessageNumber(Console& console, int16_t number) {
  write(console, cursorAt(4, 65) + formatText("%04d", number));
}

void paintLow(Console& console, int16_t low) {
  write(console, cursorAt(6, 61) + formatText("%04d", low));
}

void paintHigh(Console& console, int16_t high) {
  write(console, cursorAt(6, 73) + formatText("%04d", high));
}

TextPage readTextPage(std::string_view text, size_t from, std::optional<int> rowRoom) {
  TextPage page;
  size_t at = from;
  size_t consumed = 0;
  int lineEnds = 0;
  int rowsFilled = 0;
  int column = 0;
  while (at < text.size() && consumed < kPageBytes && lineEnds < kPageLines &&
         (!rowRoom || rowsFilled < *rowRoom)) {
    auto byte = static_cast<uint8_t>(text[at++]);
    ++consumed;
    if (isLineEnd(byte)) {
      page.text.push_back('\n');
      ++lineEnds;
      ++rowsFilled;
      column = 0;
      // A line feed after a carriage return belongs to the same line end, also when
      // the page is full with the carriage return.
      if (byte == 0x0D && at < text.size() && text[at] == 0x0A) {
        ++at;
        ++consumed;
      }
    } else if (isShownCharacter(byte) || byte == ' ') {
      page.text.push_back(static_cast<char>(byte));
      if (++column == kColumns) {
        ++rowsFilled;
        column = 0;
      }
    }
  }
  page.end = at;
  return page;
}

bool textFollows(std::string_view text, size_t from) {
  for (size_t at = from; at < text.size(); ++at)
    if (isShownCharacter(static_cast<uint8_t>(text[at])))
      return true;
  return false;
}

Status viewText(Console& console, Keyboard& keyboard, File& file) {
  clearRows(console, kTextRow, kPromptRow);
  std::string text;
  Status whole = file.readRest(text);
  size_t at = 0;
  bool escaped = false;
  // A terminal would scroll the frame away under a page that ran past its rows; a
  // script's stream keeps the pages of ten lines or 800 bytes.
  std::optional<int> rowRoom;
  if (console.terminal)
    rowRoom = kPromptRow - kTextRow;
  for (;;) {
    TextPage page = readTextPage(text, at, rowRoom);
    at = page.end;
    write(console, cursorAt(kTextRow, 1));
    writeFlowing(console, 1, textForScreen(console, page.text));
    if (!textFollows(text, at))
      break;
    write(console, cursorAt(kPromptRow, 16) + "Press any key to see more or ESC to quit");
    if (readKeyPress(console, keyboard).is(kKeyEscape)) {
      escaped = true;
      break;
    }
    clearRows(console, kTextRow, kPromptRow);
  }
  clearRow(console, kPromptRow);
  if (!escaped) {
    write(console, cursorAt(kPromptRow, 20) + "Press any key to return to the menu");
    readKeyPress(console, keyboard);
  }
  redrawMenu(console);
  Status back = file.seek(MessageHeader::kSize);
  return whole ? back : whole;
}

} // namespace qb
