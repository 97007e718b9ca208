#include "board/noticetext.h"

#include <gtest/gtest.h>

#include "platform/boardfiles.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

// Each case: the title file on disk (none when empty), the area's directory as the
// board spells it, the name the last scan found (empty: none), the title, and the
// directories read: never the message directory, only its parent where the message
// directory is not there as spelt.
TEST(AreaTitle, FoundByTheScansNameOrTheUsualSpellingsWithoutADirectoryRead) {
  struct Case {
    const char* what;
    const char* onDisk;
    const char* msgPath;
    const char* known;
    const char* title;
    unsigned parentReads = 0;
  } cases[] = {
      {"the scan's name of a mixed-case file", "Dir.Bbs", "MSGS\\CHAT\\", "Dir.Bbs",
       "Chat\n"},
      {"the board's own spelling, nothing known", "DIR.BBS", "MSGS\\CHAT\\", "",
       "Chat\n"},
      {"lower case, nothing known", "dir.bbs", "MSGS\\CHAT\\", "", "Chat\n"},
      {"capitalised, nothing known", "Dir.bbs", "MSGS\\CHAT\\", "", "Chat\n"},
      {"the scan's name since renamed", "dir.bbs", "MSGS\\CHAT\\", "Dir.Bbs", "Chat\n"},
      {"the directory spelt otherwise on disk", "DIR.BBS", "msgs\\chat\\", "", "Chat\n"},
      {"a spelling no board has: left out", "DiR.bBs", "MSGS\\CHAT\\", "",
       "MSGS\\CHAT\\\n"},
      {"none there", "", "MSGS\\CHAT\\", "", "MSGS\\CHAT\\\n"},
      {"no such directory", "", "MSGS\\GONE\\", "", "MSGS\\GONE\\\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir(true);
    dir.write("MSGS/CHAT/1.msg", "x");
    if (*c.onDisk)
      dir.write(std::string("MSGS/CHAT/") + c.onDisk, "Chat\r\n");
    BoardFiles files;
    EXPECT_EQ(areaTitle(files, c.msgPath, c.known), c.title);
    EXPECT_EQ(files.directoryReads, c.parentReads);
    for (const DirectoryListing& listing : files.listings)
      EXPECT_EQ(listing.key, "MSGS");
  }
}

// The inspector, which reads the message directories anyway, matches any case.
TEST(DirectoryTitle, MatchesAMixedCaseNameInTheDirectory) {
  test::ScratchDir dir(true);
  dir.write("MSGS/CHAT/DiR.bBs", "Chat\r\n");
  BoardFiles files;
  EXPECT_EQ(directoryTitle(files, "MSGS\\CHAT\\"), "Chat\n");
}

} // namespace
} // namespace qb
