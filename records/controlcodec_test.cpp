/*
 * Pins the byte layout of QUILLBOX.CTL in both directions. The record tests place values at
 * literal offsets, decode them, check the fields and compare the re-encoded bytes with the image.
 * The file tests encode a whole control structure, then read the bytes directly, decode them, or
 * cut or overwrite them first. A round trip alone would pass if reader and writer agreed on a
 * wrong offset.
 */
#include "records/controlcodec.h"

#include <gtest/gtest.h>

#include <string>

#include "records/fatal.h"

namespace qb {
namespace {

// A record's bytes written out by hand. The bytes that no reader interprets hold junk
// in `bytes` and zero in `written`, the record as the encoder must give it back.
struct Image {
  std::string bytes;
  std::string written;

  explicit Image(size_t size) : bytes(size, '\0'), written(size, '\0') {}
  Image& put(size_t at, std::string_view text) {
    // The run replaced is as long as the text, so the image keeps its size; a text reaching past
    // the end would lengthen it.
    bytes.replace(at, text.size(), text);
    written.replace(at, text.size(), text);
    return *this;
  }
  Image& byte(size_t at, uint8_t value) {
    return put(at, std::string(1, static_cast<char>(value)));
  }
  Image& word(size_t at, uint16_t value) {
    // Low byte first, so 0x0104 is stored as 04 01.
    return put(
        at, std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)});
  }
  Image& ignored(size_t at, size_t width) {
    bytes.replace(at, width, std::string(width, '\xa5'));
    return *this;
  }
  std::span<const uint8_t> span() const { return asBytes(bytes); }
};

// Turns an encoder's array into a string that compares with `written`; building it from the
// iterator range keeps the NUL bytes.
template <size_t N> std::string text(const std::array<uint8_t, N>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(ControlRecordCodec, HeaderFieldsAtTheirOffsets) {
  Image image(540);
  image.word(0, 1).word(2, 5).word(4, 1000).word(6, 0xFFFF); // behind the end: kept
  // The four counts differ, and 0x0104 has two different bytes, so swapped fields or a swapped
  // byte order would show.
  image.word(202, 1).word(204, 2).word(206, 3).word(208, 0x0104);
  image.put(210, "LINK").put(270, "MAILHEAD").put(330, "C:\\OPUS\\");
  image.put(370, "NOMAIL").put(430, "USERS.BBS");
  image.byte(490, 1).byte(491, 2).byte(492, 3).byte(493, 4).byte(494, 5);
  image.ignored(495, 1);
  // Pairs take four bytes each, so the seventh starts at 496 + 6 * 4 = 520 and the table ends at
  // 524.
  image.word(496, 1).word(498, 32).word(520, 0xFFFF).word(522, 37);
  image.ignored(524, 16);
  ControlHeader h = decodeControlHeader(image.span());
  EXPECT_EQ(h.areaList[1], 5);
  EXPECT_EQ(h.areaList[3], -1);
  EXPECT_EQ(areaCount(h.areaList), 2u);
  EXPECT_EQ(h.netmailRuleCount, 1);
  EXPECT_EQ(h.aliasCount, 2);
  EXPECT_EQ(h.generalCount, 3);
  EXPECT_EQ(h.alertCount, 0x0104);
  EXPECT_EQ(h.linkText.text(), "LINK");
  EXPECT_EQ(h.mailText.text(), "MAILHEAD");
  EXPECT_EQ(h.pathText.text(), "C:\\OPUS\\");
  EXPECT_EQ(h.nomailText.text(), "NOMAIL");
  EXPECT_EQ(h.userFilePath.text(), "USERS.BBS");
  EXPECT_EQ(h.coloursConfigured, 1);
  EXPECT_EQ(h.showReceived, 2);
  EXPECT_EQ(h.showCopyright, 3);
  EXPECT_EQ(h.noticeFormat, 4);
  EXPECT_EQ(h.receivedNoteValue, 5);
  EXPECT_EQ(h.colourPairs[0], (ColourPair{1, 32}));
  EXPECT_EQ(h.colourPairs[6], (ColourPair{-1, 37}));
  EXPECT_EQ(text(encodeControlHeader(h)), image.written);
}

TEST(ControlRecordCodec, AreaRuleAndPairFieldsAtTheirOffsets) {
  Image area(82);
  area.ignored(0, 1).put(1, "MSGS\\1\\").put(41, "Sysop").ignored(77, 1);
  area.word(78, 42).word(80, kAreaMatrix | kAreaEcho);
  AreaRecord a = decodeAreaRecord(area.span());
  EXPECT_EQ(a.msgPath.text(), "MSGS\\1\\");
  EXPECT_EQ(a.lastToName.text(), "Sysop");
  EXPECT_EQ(a.lastMsgNumber, 42);
  EXPECT_EQ(a.areaType, 0x21);
  EXPECT_EQ(text(encodeAreaRecord(a)), area.written);

  Image rule(42);
  // 0xFFD3 is 65491 unsigned, and 65491 - 65536 = -45 as the signed node.
  rule.put(0, "Mary Major").byte(36, 1).byte(37, 0).word(38, 100).word(40, 0xFFD3);
  NetmailRule r = decodeNetmailRule(rule.span());
  EXPECT_EQ(r.name.text(), "Mary Major");
  EXPECT_EQ(r.crash, 1);
  EXPECT_EQ(r.move, 0);
  EXPECT_EQ(r.net, 100);
  EXPECT_EQ(r.node, -45);
  EXPECT_EQ(text(encodeNetmailRule(r)), rule.written);

  Image pair(72);
  pair.put(0, "Johnny").put(36, "John Smith");
  NamePair p = decodeNamePair(pair.span());
  EXPECT_EQ(p.firstName.text(), "Johnny");
  EXPECT_EQ(p.secondName.text(), "John Smith");
  EXPECT_EQ(text(encodeNamePair(p)), pair.written);

  Image index(10);
  // The length sits at offset 2 as two words, low one first: 0x0708 and 0x8000 make 0x80000708,
  // which is negative as a signed value.
  index.word(0, 3).word(2, 0x0708).word(4, 0x8000).ignored(6, 4);
  UserIndexHeader i = decodeUserIndexHeader(index.span());
  EXPECT_EQ(i.userCount, 3);
  EXPECT_EQ(i.userFileLength, static_cast<int32_t>(0x80000708));
  EXPECT_EQ(text(encodeUserIndexHeader(i)), index.written);
}

TEST(ControlRecordCodec, NameBytesBehindTheNulAreKept) {
  Image pair(72);
  // The explicit length 11 carries the NUL and the tail into the string; a plain literal would
  // stop after "Al".
  pair.put(0, std::string("Al\0old tail", 11)).put(36, std::string(36, 'n'));
  NamePair p = decodeNamePair(pair.span());
  EXPECT_EQ(p.firstName.text(), "Al");
  EXPECT_EQ(p.secondName.text(), std::string(35, 'n')); // no NUL: 35 bytes count
  // The whole 36-byte field goes back, with the tail after the NUL and the 36th 'n' that text()
  // leaves out.
  EXPECT_EQ(text(encodeNamePair(p)), pair.written);
}

// A small file with two areas, an empty alias list and distinct names in the alert and general
// lists. The header's counts stay zero here because the encoder takes them from the vectors.
ControlFile sampleControl() {
  ControlFile c;
  c.header.areaList.fill(0);
  c.header.areaList[0] = 1;
  c.header.areaList[1] = 5;
  c.header.areaList[2] = kAreaListEnd;
  c.header.linkText.set("LINK");
  c.header.coloursConfigured = 1;
  c.header.noticeFormat = 3;
  c.header.colourPairs[6] = {1, 37};
  c.areas[0].msgPath.set("MSGS\\1\\");
  c.areas[0].lastMsgNumber = 42;
  c.areas[0].lastToName.set("Sysop");
  c.areas[1].msgPath.set("MSGS\\5\\");
  c.areas[1].areaType = kAreaMatrix;
  NetmailRule rule;
  rule.name.set("Sysop");
  rule.crash = 1;
  rule.net = 123;
  rule.node = -45;
  c.netmailRules.push_back(rule);
  NamePair alert;
  alert.firstName.set("Watcher");
  alert.secondName.set("Watched");
  c.alerts.push_back(alert);
  NamePair general1, general2;
  general1.firstName.set("From A");
  general2.firstName.set("From B");
  c.generals = {general1, general2};
  c.userIndex.userFileLength = 1800;
  c.userIndex.names.resize(2);
  c.userIndex.names[0].set("Alice");
  c.userIndex.names[1].set("Bob");
  return c;
}

TEST(ControlFileCodec, LayoutOfEveryRecord) {
  Bytes b = encodeControlFile(sampleControl());
  // Header, two areas, one rule, one alert plus two generals, index header and two names: 540 +
  // 164 + 42 + 216 + 10 + 72 = 1044.
  ASSERT_EQ(b.size(), 540u + 2 * 82 + 42 + 3 * 72 + 10 + 2 * 36);
  EXPECT_EQ(readLe16(b, 0), 1);
  EXPECT_EQ(readLe16(b, 4), 1000);
  EXPECT_EQ(readLe16(b, 202), 1); // netmail rules
  EXPECT_EQ(readLe16(b, 204), 0); // alias
  EXPECT_EQ(readLe16(b, 206), 2); // general
  EXPECT_EQ(readLe16(b, 208), 1); // alert
  EXPECT_EQ(b[210], 'L');
  EXPECT_EQ(b[490], 1);
  EXPECT_EQ(b[493], 3);
  EXPECT_EQ(readLe16(b, 496 + 24), 1);
  EXPECT_EQ(readLe16(b, 498 + 24), 37);
  for (size_t i = 524; i < 540; ++i)
    EXPECT_EQ(b[i], 0) << i; // list locations are written as zero
  // An area record's first byte is unused and written as zero, so the path begins at 541.
  EXPECT_EQ(b[540], 0);
  EXPECT_EQ(b[541], 'M');
  EXPECT_EQ(readLe16(b, 540 + 78), 42);
  EXPECT_EQ(readLe16(b, 540 + 82 + 80), kAreaMatrix);
  size_t rules = 540 + 2 * 82;
  EXPECT_EQ(b[rules + 36], 1);
  EXPECT_EQ(readLe16s(b, rules + 40), -45);
  size_t alertAt = rules + 42;
  EXPECT_EQ(b[alertAt], 'W'); // the alert pair comes before the general pairs
  EXPECT_EQ(b[alertAt + 72], 'F');
  size_t index = alertAt + 3 * NamePair::kSize;
  EXPECT_EQ(readLe16(b, index), 2);
  EXPECT_EQ(readLe32(b, index + 2), 1800u);
  EXPECT_EQ(b[index + 10], 'A');
}

TEST(ControlFileCodec, RoundTripKeepsListsApart) {
  ControlFile c = *decodeControlFile(encodeControlFile(sampleControl()));
  // Both lists hold the same record type, so a swapped order would still decode; the sizes and
  // names tell them apart.
  ASSERT_EQ(c.alerts.size(), 1u);
  EXPECT_EQ(c.alerts[0].firstName.text(), "Watcher");
  ASSERT_EQ(c.generals.size(), 2u);
  EXPECT_EQ(c.generals[1].firstName.text(), "From B");
  EXPECT_EQ(c.areas[0].lastToName.text(), "Sysop");
  EXPECT_EQ(c.areas[1].msgPath.text(), "MSGS\\5\\");
  ASSERT_EQ(c.userIndex.names.size(), 2u);
  EXPECT_EQ(c.userIndex.names[1].text(), "Bob");
  EXPECT_EQ(c.netmailRules[0].net, 123);
}

TEST(ControlFileCodec, ShortFileLeavesMissingRecordsZero) {
  Bytes b = encodeControlFile(sampleControl());
  // Cuts inside the second area, after its unused first byte; the header and the first area stay
  // whole.
  b.resize(540 + 82 + 1);
  ControlFile c = *decodeControlFile(b);
  EXPECT_EQ(c.areas[0].lastMsgNumber, 42);
  EXPECT_TRUE(c.areas[1].msgPath.empty());
  // This count comes from the header, which survived the cut, so two zero records are made; the
  // index's own count lies past the end and reads as zero, giving no names.
  ASSERT_EQ(c.generals.size(), 2u);
  EXPECT_TRUE(c.generals[0].firstName.empty());
  EXPECT_TRUE(c.userIndex.names.empty());
}

TEST(ControlFileCodec, NoEndMarkerIsRefused) {
  Bytes b = encodeControlFile(sampleControl());
  for (size_t i = 0; i < 101; ++i)
    writeLe16(b, 2 * i, 7);
  auto decoded = decodeControlFile(b);
  ASSERT_FALSE(decoded) << "accepted an area list without its end";
  EXPECT_EQ(decoded.error().error, DecodeError::noEndOfList);
  EXPECT_EQ(decoded.error().part, kControlAreaList);
}

TEST(ControlFileCodec, NoAreasPutsListsRightAfterTheHeader) {
  ControlFile c;
  c.header.areaList[0] = kAreaListEnd;
  Bytes b = encodeControlFile(c);
  // The header's 540 bytes and the index header's 10, which are written even when there are no
  // names.
  EXPECT_EQ(b.size(), 550u);
  EXPECT_EQ(areaCount(c.header.areaList), 0u);
}

} // namespace
} // namespace qb
