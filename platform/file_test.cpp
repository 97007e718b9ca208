#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/testsupport.h"

namespace qb {
namespace {

// A FIFO where a board file should be is no file to read: every mode refuses it at
// once instead of waiting for the other end (the alarm ends a run that waits).
TEST(FileOpen, AFifoIsRefusedWithoutWaiting) {
  test::ScratchDir dir;
  std::string fifo = (dir.path() / "QUILLBOX.DAT").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (OpenMode mode : {OpenMode::read, OpenMode::readWrite}) {
    SCOPED_TRACE(static_cast<int>(mode));
    EXPECT_EXIT(
        {
          alarm(5);
          _exit(File::open(fifo, mode) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// A short read alone cannot tell a failure from the end of the file; the result can.
TEST(FileRead, AFailureIsToldFromTheEnd) {
  test::ScratchDir dir;
  dir.write("plain", "abc");
  auto plain = File::open((dir.path() / "plain").string(), OpenMode::read);
  ASSERT_TRUE(plain);
  std::array<uint8_t, 8> buffer{};
  auto first = plain->read(buffer);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, 3u);
  auto end = plain->read(buffer);
  ASSERT_TRUE(end);
  EXPECT_EQ(*end, 0u);

  auto failing = File::open("/proc/self/mem", OpenMode::read); // unmapped at offset 0
  ASSERT_TRUE(failing);
  auto failed = failing->read(buffer);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, EIO);
  EXPECT_EQ(failed.error().path, "/proc/self/mem");
}

// The rest of a file is appended from where it is read, and a failure on the way says
// so: it is never a shorter file.
TEST(FileRead, TheRestOfAFileOrItsFailure) {
  test::ScratchDir dir;
  dir.write("plain", "abcdef");
  auto plain = File::open((dir.path() / "plain").string(), OpenMode::read);
  ASSERT_TRUE(plain);
  std::array<uint8_t, 2> head{};
  auto got = plain->read(head);
  ASSERT_TRUE(got);
  ASSERT_EQ(*got, 2u);
  std::string text = "kept:";
  EXPECT_TRUE(plain->readRest(text));
  EXPECT_EQ(text, "kept:cdef");

  auto failing = File::open("/proc/self/mem", OpenMode::read);
  ASSERT_TRUE(failing);
  std::vector<uint8_t> bytes{1};
  Status rest = failing->readRest(bytes);
  ASSERT_FALSE(rest);
  EXPECT_EQ(rest.error().code, EIO);
  EXPECT_EQ(bytes, std::vector<uint8_t>{1});
}

// A write follows a symbolic link only when its owner is the user who runs it or the
// owner of the directory the link stands in, link by link along a chain; a read
// follows any. A refused link names its owner, and what it names is not touched.
TEST(FileLinks, AWriteFollowsOnlyTheRunnersOrTheDirectorysLinks) {
  if (geteuid() != 0)
    GTEST_SKIP() << test::kNeedsRoot;
  struct Case {
    const char* what;
    uint32_t dirOwner;
    uint32_t linkOwner;
    uint32_t nextOwner; // the owner of a second link in the chain, when not 0
    bool followed;
    uint32_t refused; // the owner the refusal names
  } cases[] = {
      {"the runner's link in the runner's directory", 0, 0, 0, true, 0},
      {"a stranger's link in the runner's directory", 0, test::kStranger, 0, false,
       test::kStranger},
      {"the directory owner's link", test::kStranger, test::kStranger, 0, true, 0},
      {"the runner's link in a stranger's directory", test::kStranger, 0, 0, true, 0},
      {"a third user's link in a stranger's directory", test::kStranger, 4321, 0, false,
       4321},
      {"a chain with a stranger's second link", 0, 0, test::kStranger, false,
       test::kStranger},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    dir.write("elsewhere/T.CTL", "theirs");
    ASSERT_TRUE(test::giveDirectoryTo(dir / "board", c.dirOwner));
    std::string link = (dir / "board/T.CTL").string();
    if (c.nextOwner != 0) {
      ASSERT_TRUE(test::makeLinkOwnedBy("../elsewhere/T.CTL", dir / "board/NEXT.CTL",
                                        c.nextOwner));
      ASSERT_TRUE(test::makeLinkOwnedBy("NEXT.CTL", link, c.linkOwner));
    } else {
      ASSERT_TRUE(test::makeLinkOwnedBy("../elsewhere/T.CTL", link, c.linkOwner));
    }
    Status mayFollow = linkMayBeFollowed(AT_FDCWD, link);
    auto written = File::open(link, OpenMode::readWrite);
    auto replaced = replaceableFile(link);
    EXPECT_EQ(mayFollow.ok(), c.followed);
    EXPECT_EQ(written.ok(), c.followed);
    EXPECT_EQ(replaced.ok(), c.followed);
    if (c.followed) {
      EXPECT_EQ(*replaced, (dir / "board/../elsewhere/T.CTL").string());
    } else {
      EXPECT_EQ(mayFollow.error().text(), test::strangerLinkReason(c.refused));
      EXPECT_EQ(mayFollow.error().path, link);
      EXPECT_EQ(written.error().text(), test::strangerLinkReason(c.refused));
      EXPECT_EQ(replaced.error().text(), test::strangerLinkReason(c.refused));
    }
    EXPECT_TRUE(File::open(link, OpenMode::read)); // reading follows any link
    EXPECT_EQ(dir.read("elsewhere/T.CTL"), "theirs");
  }
}

// The owner's name where the system knows one, the uid always, however large; a drive
// link and a commit record say what they are.
TEST(FileLinks, TheRefusalNamesTheOwner) {
  EXPECT_EQ(refused(Refusal::linkOfStranger, "T.CTL", 4321).text(),
            "a symbolic link owned by uid 4321, neither this user nor the directory's "
            "owner");
  EXPECT_EQ(refused(Refusal::driveOfStranger, "drive_c", 4321).text(),
            "a drive link on its way owned by uid 4321, neither this user nor the "
            "directory's owner");
  EXPECT_EQ(refused(Refusal::linkOfStranger, "T.CTL", 0).text(),
            test::strangerLinkReason(0));
  EXPECT_EQ(refused(Refusal::linkOfStranger, "T.CTL", 4000000000u).text(),
            "a symbolic link owned by uid 4000000000, neither this user nor the "
            "directory's owner");
  EXPECT_EQ(refused(Refusal::recordOfStranger, "commit", 4321).text(),
            "a record owned by uid 4321, neither root, this user nor the directory's "
            "owner");
  EXPECT_EQ(errorOf(std::errc::no_such_file_or_directory, "T.CTL").text(),
            "No such file or directory");
}

} // namespace
} // namespace qb
