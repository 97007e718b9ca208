#include "platform/boardfiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

// A file opened from an area's listing tells its host path as it stands on disk, also
// once the listing has made way for the next area's and when the next open (under a
// drive letter) has reused what the last one spelt its path in.
TEST(BoardPaths, AFileOpenedFromAnAreaListingNamesItsHostPath) {
  test::ScratchDir dir(true);
  dir.write("Msgs/Area1/12.MSG", "x");
  dir.write("DRIVE_D/b/1.msg", "y");
  BoardFiles files;
  ASSERT_TRUE(readAreaDirectory(files, "MSGS/AREA1"));
  auto first = openBoardFile(files, "MSGS\\AREA1\\12.msg", OpenMode::read);
  ASSERT_TRUE(first);
  ASSERT_TRUE(readAreaDirectory(files, "DRIVE_D/b/"));
  auto second = openBoardFile(files, "d:\\B\\1.MSG", OpenMode::read);
  ASSERT_TRUE(second);
  EXPECT_EQ(first->hostPath(), "Msgs/Area1/12.MSG");
  EXPECT_EQ(second->hostPath(), "DRIVE_D/b/1.msg");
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
  ASSERT_TRUE(readAreaDirectory(files, "m"));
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
  ASSERT_TRUE(readAreaDirectory(files, "m"));
  EXPECT_TRUE(removeBoardFile(files, "m\\4.msg"));
  EXPECT_FALSE(dir.exists("m/4.MSG"));
  EXPECT_FALSE(findExisting(files, "m\\4.msg"));
  EXPECT_FALSE(removeBoardFile(files, "m\\4.msg"));
}

TEST(BoardPaths, FilesMadeAndRemovedSinceTheListingAreKnown) {
  test::ScratchDir dir(true);
  for (int i = 1; i <= 200; ++i)
    dir.write("m/" + std::to_string(i) + ".MSG", "x");
  BoardFiles files;
  ASSERT_TRUE(readAreaDirectory(files, "m"));
  unsigned reads = files.directoryReads;
  for (int i = 2; i <= 200; i += 2)
    ASSERT_TRUE(removeBoardFile(files, "m\\" + std::to_string(i) + ".msg"));
  for (int i = 1; i <= 200; ++i)
    EXPECT_EQ(
        openBoardFile(files, "m\\" + std::to_string(i) + ".msg", OpenMode::read).ok(),
        i % 2 == 1)
        << i;
  std::string made = pathForCreate(files, "m\\201.msg");
  ASSERT_TRUE(File::open(made, OpenMode::createNew));
  noteCreated(files, made);
  EXPECT_TRUE(openBoardFile(files, "m\\201.msg", OpenMode::readWrite));
  EXPECT_EQ(files.directoryReads, reads);
  // A name that is no message file may have been made beside the run (a state file
  // renamed into place): it is looked for on disk again.
  dir.write("m/STATE.CTL", "x");
  EXPECT_EQ(findExisting(files, "m\\state.ctl"), "m/STATE.CTL");
}

// Each case: the name on disk, the name asked for, and how many directory reads the
// match may cost when no listing of the directory is at hand.
TEST(BoardPaths, CaseInsensitiveMatchesReadADirectoryOnlyWhenTheUsualSpellingsMiss) {
  struct Case {
    const char* onDisk;
    const char* asked;
    const char* found;
    unsigned reads;
  };
  const Case cases[] = {
      {"MSGS/A/12.MSG", "MSGS\\A\\12.msg", "MSGS/A/12.MSG", 0},
      {"MSGS/A/12.msg", "MSGS\\A\\12.MSG", "MSGS/A/12.msg", 0},
      {"MSGS/A/DIR.BBS", "MSGS\\A\\dir.bbs", "MSGS/A/DIR.BBS", 0},
      {"MSGS/A/12.Msg", "MSGS\\A\\12.msg", "MSGS/A/12.Msg", 1},
      {"MSGS/A/Dir.Bbs", "MSGS\\A\\dir.bbs", "MSGS/A/Dir.Bbs", 1},
      {"msgs/a/12.MSG", "MSGS\\A\\12.msg", "msgs/a/12.MSG", 0},
      {"Msgs/Area/3.MSG", "MSGS\\AREA\\3.msg", "Msgs/Area/3.MSG", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onDisk);
    test::ScratchDir dir(true);
    dir.write(c.onDisk, "x");
    BoardFiles files;
    EXPECT_TRUE(openBoardFile(files, c.asked, OpenMode::read));
    EXPECT_EQ(findExisting(files, c.asked), c.found);
    EXPECT_EQ(files.directoryReads, c.reads);
  }
}

TEST(BoardPaths, OnlyTheAreaInHandKeepsItsListing) {
  test::ScratchDir dir(true);
  for (const char* area : {"a", "b", "c"})
    dir.write(std::string(area) + "/1.MSG", "x");
  dir.write("net/Odd.Name", "x");
  BoardFiles files;
  ASSERT_TRUE(readAreaDirectory(files, "a"));
  // A name matched by a read of another directory keeps that listing beside it.
  EXPECT_EQ(findExisting(files, "net\\odd.name"), "net/Odd.Name");
  ASSERT_TRUE(readAreaDirectory(files, "b"));
  ASSERT_TRUE(readAreaDirectory(files, "c"));
  std::vector<std::string> kept;
  for (const DirectoryListing& listing : files.listings)
    kept.push_back(listing.hostDir);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"c", "net"}));
}

// A FIFO where a message file should be is neither counted nor opened, and does not
// make the run wait for a writer (the alarm ends a run that waits).
TEST(BoardPaths, AFifoAmongTheMessagesIsRefused) {
  test::ScratchDir dir(true);
  dir.write("m/6.msg", "x");
  ASSERT_EQ(mkfifo("m/5.msg", 0600), 0);
  EXPECT_EXIT(
      {
        alarm(5);
        BoardFiles files;
        ASSERT_TRUE(readAreaDirectory(files, "m"));
        bool refused = !openBoardFile(files, "m\\5.msg", OpenMode::read) &&
                       !openBoardFile(files, "m\\5.msg", OpenMode::readWrite);
        bool opened = openBoardFile(files, "m\\6.msg", OpenMode::readWrite).ok();
        _exit(refused && opened ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(BoardPaths, ALinkedMessageFileOpensThroughTheLink) {
  test::ScratchDir dir(true);
  dir.write("store/7.msg", "seven");
  std::filesystem::create_directories("m");
  ASSERT_EQ(symlink("../store/7.msg", "m/7.MSG"), 0);
  BoardFiles files;
  ASSERT_TRUE(readAreaDirectory(files, "m"));
  auto file = openBoardFile(files, "m\\7.msg", OpenMode::read);
  ASSERT_TRUE(file);
  std::array<uint8_t, 5> bytes{};
  auto got = file->read(bytes);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 5u);
}

// The scan's open by number: the listed spelling (".msg" before the others), relative
// to the area's directory; what the listing does not hold as a regular message file
// (a gap, a link, a FIFO, a directory whose listing is not kept) is left to the open
// by board name.
TEST(BoardPaths, AListedMessageOpensByNumberInItsListedSpelling) {
  test::ScratchDir dir(true);
  dir.write("Area/3.MSG", "three");
  dir.write("Area/4.msg", "four");
  dir.write("Area/4.Msg", "four again");
  dir.write("store/7.msg", "seven");
  ASSERT_EQ(symlink("../store/7.msg", "Area/7.msg"), 0);
  ASSERT_EQ(mkfifo("Area/8.msg", 0600), 0);
  dir.write("Other/3.msg", "x");
  BoardFiles files;
  ASSERT_TRUE(readAreaDirectory(files, "AREA/"));
  struct Case {
    std::string_view dir;
    uint16_t number;
    bool listed;
    std::string_view hostPath;
  } cases[] = {
      {"AREA/", 3, true, "Area/3.MSG"}, {"AREA", 4, true, "Area/4.msg"},
      {"Area/", 4, true, "Area/4.msg"}, {"AREA/", 5, false, ""},
      {"AREA/", 7, false, ""},          {"AREA/", 8, false, ""},
      {"Other/", 3, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dir) + std::to_string(c.number));
    auto opened = openListedMessage(files, c.dir, c.number, OpenMode::readWrite);
    EXPECT_EQ(opened.has_value(), c.listed);
    EXPECT_EQ(opened && opened->ok(), c.listed);
    if (opened && *opened) {
      EXPECT_EQ((*opened)->hostPath(), c.hostPath);
    }
  }
  unsigned reads = files.directoryReads;
  auto again = openListedMessage(files, "AREA/", 3, OpenMode::read);
  EXPECT_TRUE(again && again->ok());
  EXPECT_EQ(files.directoryReads, reads);
}

} // namespace
} // namespace qb
