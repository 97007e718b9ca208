// The keys of a terminal in the keyboard model of the editor: one byte per key, a cursor
// or function key two, 0x00 and the PC scan code of the key. Pure, so that it can be
// fuzzed alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qb {

inline constexpr uint8_t kKeyEnter = 0x0D;
inline constexpr uint8_t kKeyEscape = 0x1B;
inline constexpr uint8_t kKeyBackspace = 0x08;
inline constexpr uint8_t kKeyExtended = 0x00;

// Second bytes of the two-byte keys.
inline constexpr uint8_t kScanF1 = 0x3B; // F1 to F10 are 0x3B to 0x44
inline constexpr uint8_t kScanHome = 0x47;
inline constexpr uint8_t kScanUp = 0x48;
inline constexpr uint8_t kScanPageUp = 0x49;
inline constexpr uint8_t kScanLeft = 0x4B;
inline constexpr uint8_t kScanCentre = 0x4C;
inline constexpr uint8_t kScanRight = 0x4D;
inline constexpr uint8_t kScanEnd = 0x4F;
inline constexpr uint8_t kScanDown = 0x50;
inline constexpr uint8_t kScanPageDown = 0x51;
inline constexpr uint8_t kScanInsert = 0x52;
inline constexpr uint8_t kScanDelete = 0x53;
inline constexpr uint8_t kScanF11 = 0x85;
inline constexpr uint8_t kScanF12 = 0x86;
inline constexpr uint8_t kScanBackTab = 0x0F;
inline constexpr uint8_t kScanCtrlAt = 0x03; // Ctrl-@, which a terminal sends as NUL

enum class KeyDecode {
  complete, // a key was found; `consumed` bytes make it
  partial,  // the bytes may be the start of a longer sequence: wait for more
  invalid,  // a whole escape sequence that names no key: drop `consumed` bytes
};

struct DecodedKey {
  KeyDecode status = KeyDecode::partial;
  size_t consumed = 0;
  // The key's bytes in the key model: one byte, or 0x00 and a scan code.
  std::array<uint8_t, 2> bytes{};
  size_t count = 0;
};

// Decodes the first key of what a terminal sent. `eraseByte` is the terminal's erase
// character; it, and DEL, become backspace. CR and LF both become Enter. On a `utf8`
// terminal a character that code page 437 holds becomes its byte and any other is
// dropped; elsewhere bytes 0x80 to 0xFF come as they are.
DecodedKey decodeTerminalKey(std::span<const uint8_t> buffer, uint8_t eraseByte,
                             bool utf8);
// The key when the bytes of a partial sequence were all that came: a lone ESC is the
// ESC key; a character cut short is dropped.
DecodedKey decodeAfterWait(std::span<const uint8_t> buffer);

} // namespace qb
