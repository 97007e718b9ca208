#include "records/keydecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace qb {
namespace {

std::vector<uint8_t> bytesOf(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Decodes a whole buffer as a terminal would deliver it, lone ESCs decided as if the
// wait had run out; returns the key model's bytes.
std::string decodeAll(std::string_view input, uint8_t erase = 0x7F, bool utf8 = false) {
  std::vector<uint8_t> buffer = bytesOf(input);
  std::string keys;
  while (!buffer.empty()) {
    DecodedKey key = decodeTerminalKey(buffer, erase, utf8);
    if (key.status == KeyDecode::partial)
      key = decodeAfterWait(buffer);
    EXPECT_GT(key.consumed, 0u);
    for (size_t i = 0; i < key.count; ++i)
      keys.push_back(static_cast<char>(key.bytes[i]));
    buffer.erase(buffer.begin(),
                 buffer.begin() + static_cast<std::ptrdiff_t>(key.consumed));
  }
  return keys;
}

TEST(DecodeTerminalKey, SequencesBecomeTwoByteKeys) {
  struct Case {
    std::string input;
    uint8_t scan;
  } cases[] = {
      {"\x1b[A", kScanUp},      {"\x1b[B", kScanDown},      {"\x1b[C", kScanRight},
      {"\x1b[D", kScanLeft},    {"\x1bOA", kScanUp},        {"\x1bOD", kScanLeft},
      {"\x1b[H", kScanHome},    {"\x1b[F", kScanEnd},       {"\x1b[1~", kScanHome},
      {"\x1b[4~", kScanEnd},    {"\x1b[2~", kScanInsert},   {"\x1b[3~", kScanDelete},
      {"\x1b[5~", kScanPageUp}, {"\x1b[6~", kScanPageDown}, {"\x1bOP", 0x3B},
      {"\x1bOS", 0x3E},         {"\x1b[15~", 0x3F},         {"\x1b[17~", 0x40},
      {"\x1b[21~", 0x44},       {"\x1b[[A", 0x3B},          {"\x1b[[E", 0x3F},
      {"\x1b[1;5A", kScanUp},   {"\x1b[3;2~", kScanDelete}, {"\x1b[24~", kScanF12},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer = bytesOf(c.input + "x");
    DecodedKey key = decodeTerminalKey(buffer, 0x7F, false);
    SCOPED_TRACE(c.input.substr(1));
    ASSERT_EQ(key.status, KeyDecode::complete);
    EXPECT_EQ(key.consumed, c.input.size());
    ASSERT_EQ(key.count, 2u);
    EXPECT_EQ(key.bytes[0], 0x00);
    EXPECT_EQ(key.bytes[1], c.scan);
  }
}

TEST(DecodeTerminalKey, PrefixesOfSequencesWaitForMore) {
  for (std::string prefix : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;5", "\x1bO", "\x1b[["}) {
    DecodedKey key = decodeTerminalKey(bytesOf(prefix), 0x7F, true);
    EXPECT_EQ(key.status, KeyDecode::partial) << prefix.substr(1);
  }
  EXPECT_EQ(decodeTerminalKey({}, 0x7F, false).status, KeyDecode::partial);
  // The start of a character on a UTF-8 terminal.
  for (std::string prefix : {"\xc3", "\xe2", "\xe2\x94", "\xf0\x9f\x98"})
    EXPECT_EQ(decodeTerminalKey(bytesOf(prefix), 0x7F, true).status, KeyDecode::partial);
}

TEST(DecodeTerminalKey, UnknownSequencesAreDroppedWhole) {
  struct Case {
    std::string input;
    size_t consumed;
  } cases[] = {{"\x1b[99~", 5},
               {"\x1b[200~", 6},
               {"\x1b[?1;2c", 7},
               {"\x1bOx", 3},
               {"\x1b[[Z", 4}};
  for (const Case& c : cases) {
    DecodedKey key = decodeTerminalKey(bytesOf(c.input + "q"), 0x7F, false);
    EXPECT_EQ(key.status, KeyDecode::invalid) << c.input.substr(1);
    EXPECT_EQ(key.consumed, c.consumed) << c.input.substr(1);
    EXPECT_EQ(key.count, 0u);
  }
  // A sequence that never ends is given up rather than waited for forever.
  std::string endless = "\x1b[" + std::string(40, '1');
  EXPECT_EQ(decodeTerminalKey(bytesOf(endless), 0x7F, false).status, KeyDecode::invalid);
}

TEST(DecodeTerminalKey, OrdinaryBytesAndTheKeyModel) {
  EXPECT_EQ(decodeAll("aZ9 ~"), "aZ9 ~");
  EXPECT_EQ(decodeAll("\r\n"), "\r\r"); // Enter however the terminal sends it
  EXPECT_EQ(decodeAll("\x7f"), "\b");   // DEL is backspace
  EXPECT_EQ(decodeAll("\x08"), "\b");
  EXPECT_EQ(decodeAll("\x17", 0x17), "\b"); // the terminal's own erase character
  EXPECT_EQ(decodeAll("\xe9\x01"), "\xe9\x01");
  // A NUL from the terminal is a whole key, so the key after it is not taken as its
  // second byte.
  EXPECT_EQ(decodeAll(std::string("\0q", 2)), std::string("\0\x03q", 3));
}

TEST(DecodeTerminalKey, EscapeAloneOrBeforeAnOrdinaryByteIsTheEscapeKey) {
  EXPECT_EQ(decodeAll("\x1b"), "\x1b");
  EXPECT_EQ(decodeAll("\x1bq"), "\x1bq");
  EXPECT_EQ(decodeAll("\x1b\x1b[A"), std::string("\x1b\0H", 3));
  // A sequence cut short by the wait: its ESC alone, then the rest as keys.
  EXPECT_EQ(decodeAll("\x1b["), "\x1b[");
  EXPECT_EQ(decodeAll(std::string("\x1b[Aab\x1b[3~", 9)), std::string("\0Hab\0S", 6));
}

TEST(DecodeTerminalKey, AUtf8TerminalsCharactersBecomeCodePage437Bytes) {
  struct Case {
    std::string typed;
    std::string keys;
  } cases[] = {
      {"J\xc3\xbcrgen M\xc3\xb6ller", "J\x81rgen M\x94ller"}, // Jürgen Möller
      {"\xc3\x9f\xc3\xa9\xc2\xa3", "\xe1\x82\x9c"},           // ß é £
      {"\xe2\x94\x80\xe2\x96\x91", "\xc4\xb0"},               // ─ ░
      // Characters that code page 437 does not hold are not taken.
      {"a\xe2\x82\xac"
       "b\xf0\x9f\x98\x80"
       "c\xc5\x82",
       "abc"}, // € 😀 ł
      // Broken sequences: the bytes that cannot start a key are dropped, the next
      // byte counts again.
      {"\xc3q", "q"},
      {"\x80\xbf\xff"
       "d",
       "d"},
      {"\xe2\x94q", "q"},
      {"\xc3", ""}, // cut short by the wait
  };
  for (const Case& c : cases)
    EXPECT_EQ(decodeAll(c.typed, 0x7F, true), c.keys) << c.typed;
  // Elsewhere the bytes come as they are.
  EXPECT_EQ(decodeAll("J\xc3\xbc\xfc", 0x7F, false), "J\xc3\xbc\xfc");
  // A lone ESC is still the ESC key after the wait.
  EXPECT_EQ(decodeAll("\x1b", 0x7F, true), "\x1b");
}

TEST(DecodeTerminalKey, EveryBufferMakesProgress) {
  // Whatever arrives, each step takes at least one byte once the wait is over, and no
  // step reads past the buffer (the sanitizer build watches that).
  for (int a = 0; a < 256; a += 3)
    for (int b = 0; b < 256; b += 5) {
      std::string input = {'\x1b', static_cast<char>(a), static_cast<char>(b), '0', '~'};
      decodeAll(input);
      decodeAll(input.substr(1), 0x7F, true);
    }
}

} // namespace
} // namespace qb
