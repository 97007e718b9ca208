#include "quillnote/notice.h"

#include <gtest/gtest.h>

#include "platform/boardfiles.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

// Each case: the title file on disk (none when empty), what the last scan found of
// it (nothing known, no file, or its name), the title, and the directory reads.
TEST(AreaTitle, TheNameTheScanFoundOpensWithoutADirectoryRead) {
  struct Case {
    const char* what;
    const char* onDisk;
    std::optional<std::string> known;
    const char* title;
    unsigned reads;
  } cases[] = {
      {"the scan's name of a mixed-case file", "Dir.Bbs", "Dir.Bbs", "Chat\n", 0},
      {"the board's own spelling, nothing known", "DIR.BBS", std::nullopt, "Chat\n", 0},
      {"lower case, nothing known", "dir.bbs", std::nullopt, "Chat\n", 0},
      {"mixed case, nothing known: the directory is read", "Dir.Bbs", std::nullopt,
       "Chat\n", 1},
      {"a name since renamed: matched again", "Dir.Bbs", "DIR.BBS", "Chat\n", 1},
      {"the scan found none: not looked for", "DIR.BBS", "", "MSGS\\CHAT\\\n", 0},
      {"none there, none known", "", std::nullopt, "MSGS\\CHAT\\\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir(true);
    dir.write("MSGS/CHAT/1.msg", "x");
    if (*c.onDisk)
      dir.write(std::string("MSGS/CHAT/") + c.onDisk, "Chat\r\n");
    BoardFiles files;
    EXPECT_EQ(areaTitle(files, "MSGS\\CHAT\\", c.known), c.title);
    EXPECT_EQ(files.directoryReads, c.reads);
  }
}

} // namespace
} // namespace qb
