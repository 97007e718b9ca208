// Code page 437, the board's character set, as a terminal of today shows it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb {

// The UTF-8 form of one code page 437 byte.
std::string_view cp437ToUtf8(unsigned char byte);
std::string cp437TextToUtf8(std::string_view bytes);
// The code page 437 byte of one character in UTF-8 (0x80 to 0xFF), or nothing when
// the code page has no such character.
std::optional<unsigned char> cp437ByteOf(std::string_view utf8);
// Box lines as "|", "-" and "+", every other byte above 0x7F as "?".
std::string cp437TextToAscii(std::string_view bytes);

} // namespace qb
