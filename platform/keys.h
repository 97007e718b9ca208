// The keyboard as the editor sees it: one byte per key read; a cursor or function key
// is two reads, 0x00 and a second byte (the PC scan code of the key).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/keydecoder.h"

namespace qb {

enum class KeySource {
  terminal, // escape sequences decoded, ESC timed
  stream,   // a file or pipe: every byte is one key, as it stands
  script,   // a text in memory (tests)
};

struct Keyboard {
  KeySource source = KeySource::stream;
  int fd = 0;
  uint8_t eraseByte = 0x7F;
  bool utf8 = false; // a terminal that sends UTF-8
  int resizeFd = -1; // readable when the window has changed size (a ResizeWatch)
  std::string script;
  size_t scriptAt = 0;
  std::vector<uint8_t> raw;  // bytes from the terminal not yet decoded
  std::deque<uint8_t> ready; // key bytes decoded but not yet delivered
  bool ended = false;        // the input has ended; it stays ended
};

// Standard input: a terminal (in raw mode already, with its erase character, sending
// UTF-8 when the locale says so) or a stream read byte by byte. `resizeFd` is a
// ResizeWatch's, or -1.
Keyboard standardKeyboard(uint8_t eraseByte, int resizeFd);
Keyboard scriptKeyboard(std::string_view keys);

// The next key byte, or nothing once the input has ended.
std::optional<uint8_t> readKeyByte(Keyboard& keyboard);
// Waits until the next key byte is there or the input has ended (true), or until the
// window has changed size first (false; the key is still to come).
bool waitForKey(Keyboard& keyboard);
// Whether key bytes 0x80 to 0xFF are code page 437 characters typed on a UTF-8
// terminal, rather than bytes of a character set nobody told.
bool typesCp437(const Keyboard& keyboard);

} // namespace qb
