#include "common/controlfile.h"

#include <gtest/gtest.h>

#include "common/fatal.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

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
  size_t index = alertAt + size_t{3} * 72;
  EXPECT_EQ(readLe16(b, index), 2);
  EXPECT_EQ(readLe32(b, index + 2), 1800u);
  EXPECT_EQ(b[index + 10], 'A');
}

TEST(ControlFileCodec, RoundTripKeepsListsApart) {
  ControlFile c = decodeControlFile(encodeControlFile(sampleControl()));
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
  b.resize(540 + 82 + 1);
  ControlFile c = decodeControlFile(b);
  EXPECT_EQ(c.areas[0].lastMsgNumber, 42);
  EXPECT_TRUE(c.areas[1].msgPath.empty());
  ASSERT_EQ(c.generals.size(), 2u);
  EXPECT_TRUE(c.generals[0].firstName.empty());
  EXPECT_TRUE(c.userIndex.names.empty());
}

TEST(ControlFileCodec, NoEndMarkerIsRefused) {
  Bytes b = encodeControlFile(sampleControl());
  for (size_t i = 0; i < 101; ++i)
    writeLe16(b, 2 * i, 7);
  try {
    decodeControlFile(b);
    FAIL() << "accepted an area list without its end";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status, 3);
    EXPECT_NE(end.message.find("Abort!"), std::string::npos);
  }
}

TEST(ControlFileCodec, NoAreasPutsListsRightAfterTheHeader) {
  ControlFile c;
  c.header.areaList[0] = kAreaListEnd;
  Bytes b = encodeControlFile(c);
  EXPECT_EQ(b.size(), 550u);
  EXPECT_EQ(areaCount(c.header.areaList), 0u);
}

TEST(ControlFileOperations, WriteThenReadBackWithMailSys) {
  test::ScratchDir dir(true);
  dir.write("MAIL.SYS", encodeMailSysRecord({5, "MSGS\\5\\", 321}));
  dir.write("QUILLBOX.CTL", "old"); // replaced under its own name, not doubled
  Console console = memoryConsole();
  BoardFiles files;
  writeControlFile(console, files, sampleControl());
  EXPECT_EQ(console.captured, "\nWriting QUILLBOX.CTL....  We're all done!\n");
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"MAIL.SYS", "QUILLBOX.CTL"}));
  ControlFile back;
  MailSysRecord mail;
  readControlFile(files, back, mail);
  EXPECT_EQ(back.generals.size(), 2u);
  EXPECT_EQ(mail.ownNet, 321);
  ControlHeader header;
  std::array<AreaRecord, kMaxAreas> areas{};
  readControlAreas(files, header, areas);
  EXPECT_EQ(areas[1].areaType, kAreaMatrix);
}

TEST(ControlFileOperations, MissingFilesEndTheRun) {
  test::ScratchDir dir(true);
  BoardFiles files;
  ControlFile control;
  MailSysRecord mail;
  try {
    readControlFile(files, control, mail);
    FAIL();
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.message, "Could not find QUILLBOX.CTL.  Abort!\n\n");
  }
  Console console = memoryConsole();
  writeControlFile(console, files, sampleControl());
  try {
    readControlFile(files, control, mail);
    FAIL();
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.message, "Could not find MAIL.SYS.  Abort!\n\n");
  }
}

} // namespace
} // namespace qb
