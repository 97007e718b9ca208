#include "records/keydecoder.h"

#include <optional>
#include <string_view>

#include "records/cp437.h"

namespace qb {
namespace {

// A control sequence longer than this is no key; it is dropped as it stands.
constexpr size_t kLongestSequence = 32;

DecodedKey single(uint8_t byte, size_t consumed) {
  DecodedKey key;
  key.status = KeyDecode::complete;
  key.consumed = consumed;
  key.bytes = {byte, 0};
  key.count = 1;
  return key;
}

DecodedKey extended(uint8_t scan, size_t consumed) {
  DecodedKey key;
  key.status = KeyDecode::complete;
  key.consumed = consumed;
  key.bytes = {kKeyExtended, scan};
  key.count = 2;
  return key;
}

DecodedKey dropped(size_t consumed) {
  DecodedKey key;
  key.status = KeyDecode::invalid;
  key.consumed = consumed;
  return key;
}

DecodedKey needMore() {
  return DecodedKey{};
}

// The scan code of a final letter (ESC [ A, ESC O A, with or without parameters).
std::optional<uint8_t> scanOfLetter(uint8_t letter) {
  switch (letter) {
  case 'A':
    return kScanUp;
  case 'B':
    return kScanDown;
  case 'C':
    return kScanRight;
  case 'D':
    return kScanLeft;
  case 'E':
    return kScanCentre;
  case 'H':
    return kScanHome;
  case 'F':
    return kScanEnd;
  case 'P':
    return kScanF1;
  case 'Q':
    return static_cast<uint8_t>(kScanF1 + 1);
  case 'R':
    return static_cast<uint8_t>(kScanF1 + 2);
  case 'S':
    return static_cast<uint8_t>(kScanF1 + 3);
  case 'Z':
    return kScanBackTab;
  default:
    return std::nullopt;
  }
}

// The scan code of ESC [ n ~.
std::optional<uint8_t> scanOfNumber(unsigned n) {
  switch (n) {
  case 1:
  case 7:
    return kScanHome;
  case 2:
    return kScanInsert;
  case 3:
    return kScanDelete;
  case 4:
  case 8:
    return kScanEnd;
  case 5:
    return kScanPageUp;
  case 6:
    return kScanPageDown;
  case 11:
  case 12:
  case 13:
  case 14:
  case 15:
    return static_cast<uint8_t>(kScanF1 + (n - 11));
  case 17:
  case 18:
  case 19:
  case 20:
  case 21:
    return static_cast<uint8_t>(kScanF1 + 5 + (n - 17));
  case 23:
    return kScanF11;
  case 24:
    return kScanF12;
  default:
    return std::nullopt;
  }
}

// ESC [ parameters intermediates final.
DecodedKey decodeControlSequence(std::span<const uint8_t> b) {
  // The console's own function keys: ESC [ [ A to ESC [ [ E are F1 to F5.
  if (b.size() >= 3 && b[2] == '[') {
    if (b.size() < 4)
      return needMore();
    if (b[3] >= 'A' && b[3] <= 'E')
      return extended(static_cast<uint8_t>(kScanF1 + (b[3] - 'A')), 4);
    return dropped(4);
  }
  unsigned first = 0;
  bool inFirst = true;
  for (size_t i = 2; i < b.size(); ++i) {
    uint8_t c = b[i];
    if (c >= 0x30 && c <= 0x3F) { // parameter bytes
      if (c >= '0' && c <= '9' && inFirst)
        first = first * 10 + (c - '0');
      else
        inFirst = false;
      if (first > 1000)
        inFirst = false;
      continue;
    }
    if (c >= 0x20 && c <= 0x2F) // intermediate bytes
      continue;
    if (c >= 0x40 && c <= 0x7E) { // the final byte ends the sequence
      size_t length = i + 1;
      if (c == '~') {
        if (auto scan = scanOfNumber(first))
          return extended(*scan, length);
        return dropped(length);
      }
      if (auto scan = scanOfLetter(c))
        return extended(*scan, length);
      return dropped(length);
    }
    // Any other byte breaks the sequence off; what came so far is dropped.
    return dropped(i);
  }
  if (b.size() >= kLongestSequence)
    return dropped(b.size());
  return needMore();
}

DecodedKey decodeEscape(std::span<const uint8_t> b) {
  if (b.size() < 2)
    return needMore();
  if (b[1] == '[')
    return decodeControlSequence(b);
  if (b[1] == 'O') {
    if (b.size() < 3)
      return needMore();
    if (auto scan = scanOfLetter(b[2]))
      return extended(*scan, 3);
    if (b[2] == 'M') // the keypad's Enter
      return single(kKeyEnter, 3);
    return dropped(3);
  }
  // ESC before any other byte is the ESC key itself; the byte follows as its own key.
  return single(kKeyEscape, 1);
}

// A character from a UTF-8 terminal: its code page 437 byte, or nothing.
DecodedKey decodeUtf8(std::span<const uint8_t> b) {
  uint8_t lead = b[0];
  if (lead < 0xC2 || lead > 0xF4)
    return dropped(1); // no lead byte of a character
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  for (size_t i = 1; i < length; ++i) {
    if (i >= b.size())
      return needMore();
    if ((b[i] & 0xC0) != 0x80)
      return dropped(i); // broken off: the next byte starts a key of its own
  }
  auto byte =
      cp437ByteOf(std::string_view(reinterpret_cast<const char*>(b.data()), length));
  if (!byte)
    return dropped(length);
  return single(*byte, length);
}

} // namespace

DecodedKey decodeTerminalKey(std::span<const uint8_t> buffer, uint8_t eraseByte,
                             bool utf8) {
  if (buffer.empty())
    return needMore();
  uint8_t first = buffer[0];
  if (first == kKeyEscape)
    return decodeEscape(buffer);
  if (first == eraseByte || first == 0x7F)
    return single(kKeyBackspace, 1);
  if (first == '\r' || first == '\n')
    return single(kKeyEnter, 1);
  // Ctrl-@ sends a NUL. Alone it would read as the first half of a two-byte key and
  // swallow the next key press; the PC keyboard gives that key its own scan code.
  if (first == 0x00)
    return extended(kScanCtrlAt, 1);
  if (utf8 && first >= 0x80)
    return decodeUtf8(buffer);
  return single(first, 1);
}

DecodedKey decodeAfterWait(std::span<const uint8_t> buffer) {
  if (buffer.empty())
    return needMore();
  if (buffer[0] == kKeyEscape)
    return single(kKeyEscape, 1);
  return dropped(1);
}

} // namespace qb
