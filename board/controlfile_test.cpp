#include "board/controlfile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "board/areascanfile.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "records/crc32.h"
#include "records/fatal.h"
#include "tests/support/board.h"
#include "tests/support/namepair.h"
#include "tests/support/runend.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

// Two areas, the second the netmail area, and one general pair.
ControlFile smallControl() {
  ControlFile c;
  c.header.areaList[0] = 1;
  c.header.areaList[1] = 5;
  c.header.areaList[2] = kAreaListEnd;
  c.areas[0].msgPath.set("MSGS\\1\\");
  c.areas[1].msgPath.set("MSGS\\5\\");
  c.areas[1].areaType = kAreaMatrix;
  c.generals.resize(1);
  c.generals[0].firstName.set("Sysop");
  return c;
}

TEST(ControlFileOperations, WriteThenReadBackWithMailSys) {
  test::ScratchDir dir(true);
  test::writeMailSys(dir, "MSGS\\5\\", 321, 5);
  dir.write("QUILLBOX.CTL", "old"); // replaced under its own name, not doubled
  Console console = memoryConsole();
  BoardFiles files;
  StateFiles pending;
  writeControlFile(console, files, smallControl(), pending);
  EXPECT_EQ(console.captured, "\nWriting QUILLBOX.CTL....  ");
  EXPECT_EQ(dir.read("QUILLBOX.CTL"), "old"); // until the run's files are committed
  commitStateFiles(files, pending);
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"MAIL.SYS", "QUILLBOX.CTL"}));
  ControlFile back;
  MailSysRecord mail;
  readControlFile(files, back, mail);
  EXPECT_EQ(back.generals.size(), 1u);
  EXPECT_EQ(mail.ownNet, 321);
  ControlHeader header;
  std::array<AreaRecord, kMaxAreas> areas{};
  readControlAreas(files, header, areas);
  EXPECT_EQ(areas[1].areaType, kAreaMatrix);
}

// The notice writer's read: the header, the records and the rule lists behind them,
// past a netmail rule; a file that ends within the lists gives the pairs it holds
// whole.
TEST(ControlFileOperations, TheAreasAndTheRulesWithoutTheUserIndex) {
  test::ScratchDir dir(true);
  ControlFile control = smallControl();
  control.netmailRules.resize(1);
  control.netmailRules[0].name.set("Bill Bond");
  control.aliases = {test::namePair("Johnny", "John Smith")};
  control.alerts = {test::namePair("John Smith", "Help Desk"),
                    test::namePair("Jane Doe", "Moderator")};
  control.generals = {test::namePair("Sysop", "All")};
  control.userIndex.names.resize(1);
  Bytes bytes = encodeControlFile(control);
  size_t lists = 540 + 2 * 82 + 42 + 4 * 72;
  struct Case {
    const char* what;
    size_t size;
    size_t alerts;
    size_t generals;
  } cases[] = {
      {"the whole file", bytes.size(), 2, 1},
      {"the user index cut off", lists, 2, 1},
      {"ending within the second alert pair", lists - 72 - 10, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("QUILLBOX.CTL",
              Bytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(c.size)));
    BoardFiles files;
    ControlHeader header;
    std::array<AreaRecord, kMaxAreas> areas{};
    MailRules rules;
    readControlAreas(files, header, areas, rules);
    EXPECT_EQ(header, decodeControlFile(bytes)->header);
    EXPECT_EQ(areas[1].msgPath.text(), "MSGS\\5\\");
    EXPECT_EQ(rules.aliases, control.aliases);
    EXPECT_EQ(rules.alerts, std::vector<NamePair>(control.alerts.begin(),
                                                  control.alerts.begin() +
                                                      static_cast<ptrdiff_t>(c.alerts)));
    EXPECT_EQ(rules.generals.size(), c.generals);
  }
}

// The digest comes from the bytes as they were written, over more than one block, and
// is the one a reader of AREASCAN.CTL makes again.
TEST(ControlFileOperations, WriteGivesTheDigestOfTheFile) {
  test::ScratchDir dir(true);
  ControlFile control = smallControl();
  control.userIndex.names.resize(4000);
  for (size_t i = 0; i < control.userIndex.names.size(); ++i)
    control.userIndex.names[i].set("User " + std::to_string(i));
  Console console = memoryConsole();
  BoardFiles files;
  StateFiles pending;
  uint32_t digest = writeControlFile(console, files, control, pending);
  commitStateFiles(files, pending);
  std::string bytes = dir.read("QUILLBOX.CTL");
  ASSERT_GT(bytes.size(), 2 * size_t{64} * 1024);
  EXPECT_EQ(digest, crc32(std::string_view(bytes)));
  EXPECT_EQ(digest, controlFileDigest(control));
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
  StateFiles pending;
  writeControlFile(console, files, smallControl(), pending);
  commitStateFiles(files, pending);
  try {
    readControlFile(files, control, mail);
    FAIL();
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.message, "Could not find MAIL.SYS.  Abort!\n\n");
  }
}

// A read that fails is no end of the file: the run ends with the file and the reason.
TEST(ControlFileOperations, AReadErrorEndsTheRun) {
  test::ScratchDir dir(true);
  std::filesystem::create_symlink("/proc/self/mem", dir / "QUILLBOX.CTL");
  BoardFiles files;
  ControlHeader header;
  std::array<AreaRecord, kMaxAreas> areas{};
  auto end = test::runEndOf([&] { readControlAreas(files, header, areas); });
  ASSERT_TRUE(end) << "a failed read was taken for the end of the file";
  EXPECT_EQ(end->message,
            "\nCould not read QUILLBOX.CTL: Input/output error.  Abort!\n\n");
  EXPECT_EQ(end->status, 3);
  EXPECT_TRUE(end->abnormal);
}

} // namespace
} // namespace qb
