// The version that every program names, its texts carry and the package is built as.
// It is written here once: the texts that name it are joined from it when the programs
// are compiled, and the build refuses a project VERSION (CMakeLists.txt) that differs.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace qb {

inline constexpr char kVersionText[] = "2.06";
inline constexpr std::string_view kVersion = kVersionText;

// The pieces joined into one text, its NUL behind it, when the program is compiled.
template <size_t... N> constexpr auto joinTexts(const char (&... parts)[N]) {
  std::array<char, (N + ...) - sizeof...(N) + 1> out{};
  size_t at = 0;
  auto append = [&](const char* part, size_t size) {
    for (size_t i = 0; i + 1 < size; ++i)
      out[at++] = part[i];
  };
  (append(parts, N), ...);
  return out;
}

// A joined text without its NUL.
template <size_t N> constexpr std::string_view textOf(const std::array<char, N>& joined) {
  return {joined.data(), N - 1};
}

} // namespace qb
