/*
 * Checks the user base records against bytes written out by hand, with junk in the places that
 * decoding has to ignore or preserve, and checks the suffix text for combinations of flag bits.
 */
#include "records/userbasecodec.h"

#include <gtest/gtest.h>

#include <string>

namespace qb {
namespace {

// Takes the full array, NULs included, so that comparisons also cover the padding.
template <size_t N> std::string text(const std::array<uint8_t, N>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(UserBaseCodec, HeaderWithAnySignatureAndReferenceSlotIgnored) {
  // The 15 letters and 21 filler bytes make up the 36 of the signature; REFS then fills the
  // reference slot at 36.
  std::string bytes = "Some other text" + std::string(21, '\x7f') + "REFS" +
                      std::string("\x02\x00\x02\x01", 4);
  UserBaseHeader h = decodeUserBaseHeader(asBytes(bytes));
  EXPECT_EQ(text(h.signature), bytes.substr(0, 36));
  EXPECT_EQ(h.generalCount, 2);
  EXPECT_EQ(h.userCount, 0x0102);
  // Written back: the signature as it was read, the reference slot zero.
  EXPECT_EQ(text(encodeUserBaseHeader(h)),
            bytes.substr(0, 36) + std::string(4, '\0') + bytes.substr(40));
}

TEST(UserBaseCodec, NewSignature) {
  // The 16 bytes of text and 20 zeros make 36. The version is spelled out here, so this line must
  // follow a change of kVersionText.
  EXPECT_EQ(text(newUserBaseSignature()), "Quillbox 2.06!\n\x1a" + std::string(20, '\0'));
}

TEST(UserBaseCodec, UserRecordAndEntry) {
  std::string record = std::string("John Smith\0junk", 15) + std::string(21, 'z') +
                       "REFS" + std::string("\x03\x00", 2);
  UserMailRecord r = decodeUserMailRecord(asBytes(record));
  EXPECT_EQ(r.name.text(), "John Smith");
  EXPECT_EQ(r.entryCount, 3);
  // The junk behind the name's NUL is written back, while REFS turns into zeros.
  EXPECT_EQ(text(encodeUserMailRecord(r)),
            record.substr(0, 36) + std::string(4, '\0') + record.substr(40));

  // Low byte first: 0x40, 0x9C is 0x9C40, or 40000, which needs the number to be unsigned, while
  // the area 0xFFFF reads as -1.
  const std::array<uint8_t, 6> entry{0xFF, 0xFF, 0x40, 0x9C, 0x05, 0x00};
  EXPECT_EQ(decodeMailEntry(entry), (MailEntry{-1, 40000, 5}));
  EXPECT_EQ(encodeMailEntry({-1, 40000, 5}), entry);
  const uint8_t cut[] = {0x07, 0x00, 0x09};
  EXPECT_EQ(decodeMailEntry(cut), (MailEntry{7, 9, 0}));
}

TEST(UserBaseCodec, EntrySuffixByThePrivateAndReceivedBits) {
  struct Case {
    uint16_t flags;
    std::string_view suffix;
  } cases[] = {
      {0, ""},   {kEntryPrivate, "p"}, {kEntryReceived, "r"},
      {5, "pr"}, {0x0002, ""},         {0xFFFF, "pr"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(entrySuffix(c.flags), c.suffix) << c.flags;
  EXPECT_EQ(kEntryFlagMask, 0x0005);
}

} // namespace
} // namespace qb
