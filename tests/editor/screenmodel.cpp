#include "tests/editor/screenmodel.h"

#include <algorithm>
#include <cstdlib>

#include "platform/console.h"

namespace qb::test {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

void nextRow(ScreenModel& s) {
  s.column = 1;
  if (s.row < kRows) {
    ++s.row;
    return;
  }
  std::rotate(s.rows.begin(), s.rows.begin() + 1, s.rows.end());
  s.rows.back() = std::string(kColumns, ' ');
}

void put(ScreenModel& s, char c) {
  s.rows[static_cast<size_t>(s.row - 1)][static_cast<size_t>(s.column - 1)] = c;
  if (++s.column > kColumns)
    nextRow(s);
}

// Interprets ESC [ params final; returns the bytes it took after the ESC.
size_t controlSequence(ScreenModel& s, std::string_view rest) {
  size_t i = 1; // rest[0] is '['
  std::string params;
  while (i < rest.size() && ((rest[i] >= '0' && rest[i] <= '9') || rest[i] == ';'))
    params.push_back(rest[i++]);
  if (i >= rest.size())
    return rest.size();
  char final = rest[i];
  int first = params.empty() ? 0 : std::atoi(params.c_str());
  switch (final) {
  case 'H': {
    size_t semicolon = params.find(';');
    int row = params.empty() ? 1 : first;
    int column =
        semicolon == std::string::npos ? 1 : std::atoi(params.c_str() + semicolon + 1);
    s.row = std::clamp(row, 1, kRows);
    s.column = std::clamp(column, 1, kColumns);
    break;
  }
  case 'K':
    std::fill(s.rows[static_cast<size_t>(s.row - 1)].begin() + (s.column - 1),
              s.rows[static_cast<size_t>(s.row - 1)].end(), ' ');
    break;
  case 'J':
    if (first == 2) {
      for (auto& r : s.rows)
        r = std::string(kColumns, ' ');
      s.row = 1;
      s.column = 1;
    }
    break;
  case 'C':
    s.column = std::min(kColumns, s.column + std::max(1, first));
    break;
  default: // colours
    break;
  }
  return i + 1;
}

} // namespace

ScreenModel::ScreenModel() {
  for (auto& r : rows)
    r = std::string(kColumns, ' ');
}

void feed(ScreenModel& s, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += controlSequence(s, bytes.substr(i + 1));
      continue;
    }
    switch (c) {
    case '\n':
      nextRow(s);
      break;
    case '\r':
      s.column = 1;
      break;
    case '\b':
      s.column = std::max(1, s.column - 1);
      break;
    case '\a':
    case '\0':
      break;
    default:
      put(s, c);
    }
  }
}

ScreenModel renderScreen(std::string_view bytes) {
  ScreenModel s;
  feed(s, bytes);
  return s;
}

std::string rowText(const ScreenModel& s, int row) {
  std::string text = s.rows[static_cast<size_t>(row - 1)];
  text.erase(text.find_last_not_of(' ') + 1);
  return cp437TextToUtf8(text);
}

std::string screenText(const ScreenModel& s, int first, int last) {
  std::string text;
  for (int row = first; row <= last; ++row)
    text += rowText(s, row) + "\n";
  return text;
}

} // namespace qb::test
