/*
 * Checks the conversions on box drawing, letters and escape sequences, and the upper half by a
 * full round trip.
 */
#include "records/cp437.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

TEST(Cp437, BoxBytesBecomeLineDrawing) {
  EXPECT_EQ(cp437TextToUtf8("\xDA\xC4\xBF"), "\u250C\u2500\u2510");
  EXPECT_EQ(cp437TextToUtf8("\xB3\xC3\xB4\xC0\xD9"), "\u2502\u251C\u2524\u2514\u2518");
  EXPECT_EQ(cp437TextToUtf8("\x1b[2Jabc"), "\x1b[2Jabc");
  EXPECT_EQ(cp437ToUtf8(0x81), "\u00FC");
  EXPECT_EQ(cp437ToUtf8('A'), "A");
}

TEST(Cp437, EveryUpperByteComesBackFromItsCharacter) {
  // The counter is an int because an unsigned char would wrap from 0xFF to 0 and never end the
  // loop.
  for (int byte = 0x80; byte <= 0xFF; ++byte)
    EXPECT_EQ(cp437ByteOf(cp437ToUtf8(static_cast<unsigned char>(byte))), byte) << byte;
  EXPECT_EQ(cp437ByteOf("\u00FC"), 0x81);
  // Foreign characters, plain ASCII, an empty string and a lone lead byte match no table entry.
  for (std::string_view none : {"\u20AC", "\u0142", "a", "", "\xc3"})
    EXPECT_EQ(cp437ByteOf(none), std::nullopt) << none;
}

TEST(Cp437, OtherTerminalsGetOneAsciiColumnPerByte) {
  EXPECT_EQ(cp437TextToAscii("\xDA\xC4\xC4\xBF\xB3\xC3\xB4\xC0\xD9"), "+--+|++++");
  EXPECT_EQ(cp437TextToAscii("\xC9\xCD\xBB\xBA"), "+-+|");
  EXPECT_EQ(cp437TextToAscii("\x1b[2Jabc\x81\xFF"), "\x1b[2Jabc??");
}

} // namespace
} // namespace qb
