/*
 * Translates code page 437 through one table of the upper 128 bytes; lower bytes pass unchanged,
 * control codes included, so escape sequences survive. The reverse lookup covers the upper half
 * alone.
 */
#include "records/cp437.h"

#include <array>
#include <cstddef>

namespace qb {
namespace {

// Bytes 0x80 to 0xFF, one UTF-8 character a line.
constexpr std::array<const char*, 128> kHighHalf = {
#include "records/cp437.inc"
};

} // namespace

std::string_view cp437ToUtf8(unsigned char byte) {
  // The returned view needs a character that outlives the call, which the parameter does not, so
  // the lower half has a static table.
  static constexpr std::array<char, 128> kLowHalf = [] {
    std::array<char, 128> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(i);
    return bytes;
  }();
  if (byte < 0x80)
    return std::string_view(&kLowHalf[byte], 1);
  return kHighHalf[byte - 0x80];
}

std::string cp437TextToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      out.push_back(c);
    else
      out.append(kHighHalf[byte - 0x80]);
  }
  return out;
}

std::optional<unsigned char> cp437ByteOf(std::string_view utf8) {
  for (size_t i = 0; i < kHighHalf.size(); ++i)
    if (utf8 == kHighHalf[i])
      return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

std::string cp437TextToAscii(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      continue;
    // The single-character tests come first because 0xBA, 0xC4 and 0xCD also lie within 0xB4 to
    // 0xDA and would turn into '+'.
    if (byte == 0xB3 || byte == 0xBA)
      c = '|';
    else if (byte == 0xC4 || byte == 0xCD)
      c = '-';
    else if (byte >= 0xB4 && byte <= 0xDA)
      c = '+'; // corners and crossings of single and double lines
    else
      c = '?';
  }
  return out;
}

} // namespace qb
