#include "platform/screenbuffer.h"

#include <algorithm>
#include <vector>

namespace qb {
namespace {

constexpr char kEscape = '\x1b';

ScreenCell& cellAt(ScreenBuffer& s, int row, int column) {
  return s.cells[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
}

const ScreenCell& cellAt(const ScreenBuffer& s, int row, int column) {
  return s.cells[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
}

// An erased cell takes the background in force, as a terminal erases.
ScreenCell blankCell(const ScreenBuffer& s) {
  ScreenCell cell;
  cell.style.background = s.style.background;
  return cell;
}

void lineFeed(ScreenBuffer& s) {
  s.wrapPending = false;
  if (s.row < ScreenBuffer::kRows) {
    ++s.row;
    return;
  }
  std::rotate(s.cells.begin(), s.cells.begin() + 1, s.cells.end());
  s.cells.back().fill(blankCell(s));
}

void put(ScreenBuffer& s, char byte) {
  if (s.wrapPending) {
    s.column = 1;
    lineFeed(s);
  }
  cellAt(s, s.row, s.column) = ScreenCell{byte, s.style};
  if (s.column == ScreenBuffer::kColumns)
    s.wrapPending = true;
  else
    ++s.column;
}

std::vector<int> parameters(std::string_view text) {
  std::vector<int> values{0};
  for (char c : text) {
    if (c == ';') {
      values.push_back(0);
      continue;
    }
    if (c < '0' || c > '9')
      return {}; // private parameters ("?"): none of ours
    values.back() = std::min(values.back() * 10 + (c - '0'), 10000);
  }
  return values;
}

void selectStyle(ScreenBuffer& s, const std::vector<int>& values) {
  for (int v : values) {
    if (v == 0)
      s.style = CellStyle{};
    else if (v == 1)
      s.style.bold = true;
    else if (v == 22)
      s.style.bold = false;
    else if (v >= 30 && v <= 37)
      s.style.foreground = static_cast<uint8_t>(v - 30);
    else if (v == 39)
      s.style.foreground = 9;
    else if (v >= 40 && v <= 47)
      s.style.background = static_cast<uint8_t>(v - 40);
    else if (v == 49)
      s.style.background = 9;
  }
}

void controlSequence(ScreenBuffer& s, std::string_view text, char final) {
  std::vector<int> values = parameters(text);
  if (values.empty())
    return;
  int first = values[0];
  switch (final) {
  case 'H':
  case 'f':
    s.row = std::clamp(first == 0 ? 1 : first, 1, ScreenBuffer::kRows);
    s.column = std::clamp(values.size() < 2 || values[1] == 0 ? 1 : values[1], 1,
                          ScreenBuffer::kColumns);
    s.wrapPending = false;
    break;
  case 'K':
    if (first == 0)
      for (int c = s.column; c <= ScreenBuffer::kColumns; ++c)
        cellAt(s, s.row, c) = blankCell(s);
    break;
  case 'J':
    if (first == 2)
      for (auto& row : s.cells)
        row.fill(blankCell(s));
    break;
  case 'C':
    s.column = std::min(ScreenBuffer::kColumns, s.column + std::max(1, first));
    s.wrapPending = false;
    break;
  case 'm':
    selectStyle(s, values);
    break;
  default:
    break;
  }
}

// The length of the control sequence at the start of `rest` (which begins with ESC),
// or 0 when it is not complete yet.
size_t sequenceLength(std::string_view rest) {
  if (rest.size() < 2)
    return 0;
  if (rest[1] != '[')
    return 2; // no sequence of ours: ESC and the byte after it are dropped
  for (size_t i = 2; i < rest.size(); ++i) {
    auto c = static_cast<unsigned char>(rest[i]);
    if (c >= 0x40 && c <= 0x7E)
      return i + 1;
    if (c < 0x20 || c > 0x3F)
      return i; // broken off: dropped up to here
  }
  return 0;
}

std::string styleText(const CellStyle& style) {
  std::string text = "\x1b[0";
  if (style.bold)
    text += ";1";
  if (style.foreground != 9)
    text += ";3" + std::to_string(style.foreground);
  if (style.background != 9)
    text += ";4" + std::to_string(style.background);
  return text + "m";
}

std::string cursorText(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

bool isPlainBlank(const ScreenCell& cell) {
  return cell.byte == ' ' && cell.style.background == 9;
}

} // namespace

void feedScreen(ScreenBuffer& s, std::string_view bytes) {
  std::string joined;
  if (!s.unfinished.empty()) {
    joined = s.unfinished + std::string(bytes);
    s.unfinished.clear();
    bytes = joined;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == kEscape) {
      std::string_view rest = bytes.substr(i);
      size_t length = sequenceLength(rest);
      if (length == 0) {
        s.unfinished = std::string(rest);
        return;
      }
      if (rest[1] == '[' && length > 2)
        controlSequence(s, rest.substr(2, length - 3), rest[length - 1]);
      i += length - 1;
      continue;
    }
    switch (c) {
    case '\n':
      s.column = 1;
      lineFeed(s);
      break;
    case '\r':
      s.column = 1;
      s.wrapPending = false;
      break;
    case '\b':
      s.column = std::max(1, s.column - 1);
      s.wrapPending = false;
      break;
    default:
      if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7f')
        put(s, c);
      break; // the bell and other control bytes leave nothing on the screen
    }
  }
}

std::string screenDrawing(const ScreenBuffer& s) {
  std::string out = "\x1b[0m\x1b[2J";
  CellStyle current;
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    int last = ScreenBuffer::kColumns;
    while (last > 0 && isPlainBlank(cellAt(s, row, last)))
      --last;
    if (last == 0)
      continue;
    out += cursorText(row, 1);
    for (int column = 1; column <= last; ++column) {
      const ScreenCell& cell = cellAt(s, row, column);
      if (!(cell.style == current)) {
        current = cell.style;
        out += styleText(current);
      }
      out.push_back(cell.byte);
    }
  }
  if (s.wrapPending) {
    // Writing the last cell again leaves the terminal waiting to wrap, as it was.
    const ScreenCell& cell = cellAt(s, s.row, ScreenBuffer::kColumns);
    out += cursorText(s.row, ScreenBuffer::kColumns) + styleText(cell.style);
    out.push_back(cell.byte);
  } else {
    out += cursorText(s.row, s.column);
  }
  return out + styleText(s.style);
}

} // namespace qb
