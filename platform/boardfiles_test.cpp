#include "platform/boardfiles.h"

#include <gtest/gtest.h>

#include "tests/support/testsupport.h"

namespace qb {
namespace {

TEST(BoardPaths, BackslashesAndDriveLetters) {
  test::ScratchDir dir(true);
  BoardFiles files;
  EXPECT_EQ(hostPathOf(files, "MSGS\\1\\"), "MSGS/1/");
  EXPECT_EQ(hostPathOf(files, "\\OPUS\\MSGS\\"), "/OPUS/MSGS/");
  // Without a drive_c entry the drive is the root of the file system.
  EXPECT_EQ(hostPathOf(files, "C:\\MSGS\\1\\"), "/MSGS/1/");
  dir.write("DRIVE_C/msgs/1/3.MSG", "three");
  BoardFiles again;
  EXPECT_EQ(hostPathOf(again, "c:\\MSGS\\1\\"), "DRIVE_C/MSGS/1/");
  EXPECT_EQ(findExisting(again, "C:\\MSGS\\1\\3.msg"), "DRIVE_C/msgs/1/3.MSG");
}

TEST(BoardPaths, MatchesEveryComponentWithoutRegardToCase) {
  test::ScratchDir dir(true);
  dir.write("Msgs/Area1/12.MSG", "x");
  BoardFiles files;
  EXPECT_EQ(findExisting(files, "MSGS\\AREA1\\12.msg"), "Msgs/Area1/12.MSG");
  EXPECT_EQ(findExisting(files, "msgs\\area1\\13.msg"), std::nullopt);
  auto file = openBoardFile(files, "msgs\\area1\\12.msg", OpenMode::read);
  ASSERT_TRUE(file);
}

TEST(BoardPaths, ANameToCreateKeepsTheSpellingOfAFileOfAnotherCase) {
  test::ScratchDir dir(true);
  dir.write("net/5.MSG", "old");
  BoardFiles files;
  EXPECT_EQ(pathForCreate(files, "NET\\5.msg"), "net/5.MSG");
  EXPECT_EQ(pathForCreate(files, "NET\\6.msg"), "net/6.msg");
}

TEST(BoardPaths, OneDirectoryReadServesManyLookups) {
  test::ScratchDir dir(true);
  for (int i = 1; i <= 50; ++i)
    dir.write("m/" + std::to_string(i) + ".MSG", "x");
  BoardFiles files;
  const DirectoryListing& listing = readDirectory(files, "m");
  EXPECT_EQ(listing.plainFiles.size(), 50u);
  unsigned reads = files.directoryReads;
  for (int i = 1; i <= 50; ++i)
    EXPECT_TRUE(
        openBoardFile(files, "m\\" + std::to_string(i) + ".msg", OpenMode::readWrite));
  EXPECT_EQ(files.directoryReads, reads);
}

TEST(BoardPaths, RemoveMatchesCaseAndForgetsTheName) {
  test::ScratchDir dir(true);
  dir.write("m/4.MSG", "x");
  BoardFiles files;
  readDirectory(files, "m");
  EXPECT_TRUE(removeBoardFile(files, "m\\4.msg"));
  EXPECT_FALSE(dir.exists("m/4.MSG"));
  EXPECT_FALSE(findExisting(files, "m\\4.msg"));
  EXPECT_FALSE(removeBoardFile(files, "m\\4.msg"));
}

} // namespace
} // namespace qb
