// The real `quillbox editor` driven through its standard input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/editor/framebytes.h"
#include "tests/editor/screenmodel.h"
#include "tests/support/board.h"

namespace qb {
namespace {

using test::makeHeader;
using test::readHeader;

const std::string kQuillbox = QUILLBOX_BIN;

constexpr std::string_view kClosing = "\x1b[2J\nThank you for using Quillbox 2.06!\n"
                                      "Have you sent a contribution to the author?!?\n\n";
// What every run of quillbox writes first.
constexpr std::string_view kRunStart =
    "\x1b[2J\nQuillbox 2.06!  Copyright (c) the Quillbox authors. All rights reserved.\n"
    "Please report faults to the Quillbox authors with the text shown above.\n";
const std::string kBlank38(38, ' ');

std::string clearRows(int first, int last) {
  std::string out;
  for (int row = first; row <= last; ++row)
    out += "\x1b[" + std::to_string(row) + ";1H\x1b[K\n";
  return out;
}

struct Board {
  test::ScratchDir dir;
  Board() {
    test::writeAreaDefinition(dir, 0, "Mail\\Net\\", kAreaMatrix);
    MessageHeader first = makeHeader("Sysop", "All", kAttrPrivate | kAttrKillSent,
                                     "Welcome", "22 Dec 26  01:00:00");
    first.origNet = 321;
    first.origNode = 4;
    first.destNet = 321;
    first.destNode = 5;
    test::writeMessage(dir, "mail/net/1.msg", first, "Hello\r\nWorld\r\n");
    test::writeMessage(dir, "mail/net/7.MSG", makeHeader("Joe", "Sysop"), "Hi\r");
  }
  test::RunResult run(std::string_view keys) const {
    return test::runProgram(kQuillbox, {"editor"}, dir.path(), keys);
  }
};

TEST(EditorProgram, OutputIsTheFrameTheFieldsAndTheClosingLines) {
  Board board;
  test::RunResult r = board.run("q");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::string expected =
      std::string(kRunStart) + test::frameBytes() +
      "\x1b[3;65H00\x1b[8;57HMATRIX\x1b[6;61H0001\x1b[6;73H0007" + "\x1b[4;10H" +
      kBlank38 + "\x1b[4;10HAll" + "\x1b[3;10H" + kBlank38 + "\x1b[3;10HSysop" +
      "\x1b[5;10H" + kBlank38 + "\x1b[5;10H22 Dec 26  01:00:00" +
      "\x1b[10;10H\x1b[K\n\x1b[10;10HWelcome" + "\x1b[9;20H       \x1b[9;43H       " +
      "\x1b[9;20H321/4\x1b[9;43H321/5" + "\x1b[4;65H0001" + "\x1b[7;10H" + kBlank38 +
      "\x1b[7;10HPVT KILL/SEND " + "\x1b[23;1H\x1b[K\n\x1b[23;1HEnter command :q" +
      std::string(kClosing);
  EXPECT_EQ(r.out, expected);
}

TEST(EditorProgram, WithoutSystemFilesEndsAbnormally) {
  test::ScratchDir empty;
  test::RunResult r = test::runProgram(kQuillbox, {"editor"}, empty.path(), "q");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out,
            std::string(kRunStart) + "\nCan't find OPUS system files!    Abort!!\n");
  EXPECT_EQ(r.err, test::fileErrorLine("quillbox", empty, "SYSTEM.BBS", "SYSTEM.BBS",
                                       "No such file or directory") +
                       "\nAbnormal program termination\n");
}

TEST(EditorProgram, EditsReachTheFileAtOnce) {
  Board board;
  std::string before = board.dir.read("mail/net/7.MSG");
  test::RunResult r = board.run("+TAnyone\rSRe: hi\rO1/2\rHq");
  EXPECT_EQ(r.status, 0);
  MessageHeader h = readHeader(board.dir, "mail/net/7.MSG");
  EXPECT_EQ(h.toName.text(), "Anyone");
  EXPECT_EQ(h.subject.text(), "Re: hi");
  EXPECT_EQ(h.origNet, 1);
  EXPECT_EQ(h.origNode, 2);
  EXPECT_EQ(h.attribute, kAttrHold);
  std::string after = board.dir.read("mail/net/7.MSG");
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(190), "Hi\r");
  // The prompts and the typed text, as they stood on row 23.
  EXPECT_NE(r.out.find("\x1b[23;1H\x1b[K\n\x1b[23;1HTo :Anyone"), std::string::npos);
  EXPECT_NE(r.out.find("\x1b[23;1H\x1b[K\n\x1b[23;1HSubject :Re: hi"), std::string::npos);
  EXPECT_NE(r.out.find("\x1b[23;1H\x1b[K\n\x1b[23;1HOrigin :1/2"), std::string::npos);
  auto screen = test::renderScreen(r.out.substr(0, r.out.rfind("\x1b[2J")));
  EXPECT_EQ(test::rowText(screen, 4).substr(0, 15), "  To   : Anyone");
  EXPECT_EQ(test::rowText(screen, 7).substr(0, 14), "  Bits : HOLD ");
}

TEST(EditorProgram, ViewerPagesAndPrompts) {
  Board board;
  // One page: one key for the prompt that returns to the menu.
  test::RunResult r = board.run("V q");
  auto screen = test::renderScreen(r.out.substr(
      0, r.out.find("\x1b[23;1H\x1b[K\n\x1b[23;20HPress any key to return")));
  EXPECT_EQ(test::screenText(screen, 12, 14), "Hello\nWorld\n\n");
  EXPECT_EQ(r.out.find("Press any key to see more"), std::string::npos);
  EXPECT_NE(
      r.out.find("\x1b[23;1H\x1b[K\n\x1b[23;20HPress any key to return to the menu"),
      std::string::npos);
  EXPECT_TRUE(r.out.ends_with("Enter command :q" + std::string(kClosing)));
}

TEST(EditorProgram, ViewerEndsLinesAtCarriageReturnsAndKeepsCodePage437Letters) {
  Board board;
  test::writeMessage(board.dir, "mail/net/1.msg", makeHeader("Sysop", "All"),
                     "Welcome, and thanks for calling.\rRead the bulletins first.\r\n"
                     "gr\x81\xe1"
                     "e aus M\x81nchen\x8d" +
                         std::string(1, '\0'));
  test::RunResult r = board.run("V q");
  EXPECT_NE(r.out.find(clearRows(12, 23) +
                       "\x1b[12;1HWelcome, and thanks for calling.\nRead the bulletins "
                       "first.\ngr\x81\xe1"
                       "e aus M\x81nchen\n" +
                       clearRows(23, 23) +
                       "\x1b[23;20HPress any key to return to the menu" +
                       clearRows(12, 22) + "\x1b[12;1H" + test::menuRowBytes()),
            std::string::npos);
}

TEST(EditorProgram, ABitsTextPastItsBlankIsClearedAndTheBoxDrawnAgain) {
  Board board;
  test::writeMessage(board.dir, "mail/net/1.msg", makeHeader("Sysop", "All", 0xFFFF));
  test::RunResult r = board.run("+q");
  EXPECT_NE(r.out.find("\x1b[4;65H0007\x1b[7;10H" + kBlank38 +
                       "\x1b[7;48H\x1b[0m\x1b[K\x1b[7;54H\x1b[1;32;40m\xC3" +
                       std::string(24, '\xC4') + "\xD9\x1b[8;1H" +
                       std::string(53, '\xC4') + "\xB4\x1b[0;36;40m\x1b[7;10H\x1b[23;1H"),
            std::string::npos);
}

TEST(EditorProgram, ANoteStaysBesideThePromptUntilTheNextKey) {
  Board board;
  test::RunResult r = board.run("M9\rxq");
  EXPECT_NE(r.out.find(" Move to what area : 9\x1b[23;1H\x1b[K\n\x1b[23;1HEnter command "
                       ":\x1b[23;20H\aThat area does not exist\a\a\x1b[23;16Hx"
                       "\x1b[23;1H\x1b[K\n\x1b[23;1HEnter command :q"),
            std::string::npos);
}

TEST(EditorProgram, PageAndCursorKeysFromAScript) {
  Board board;
  // End, then P on 7; Home, then P on 1; Page Down, then H on 7.
  test::RunResult r = board.run(std::string("\0OP\0GP\0QHq", 10));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readHeader(board.dir, "mail/net/7.MSG").attribute, kAttrPrivate | kAttrHold);
  EXPECT_EQ(readHeader(board.dir, "mail/net/1.msg").attribute, kAttrKillSent);
  // The key is echoed as it came, its second byte is not.
  EXPECT_NE(r.out.find(std::string("Enter command :") + '\0' + "\x1b[4;10H"),
            std::string::npos);
}

TEST(EditorProgram, AScriptsBytesAbove0x7FAreNotTyped) {
  Board board;
  test::RunResult r = board.run("TJ\xc3\xbcrgen \x81\rq");
  EXPECT_EQ(readHeader(board.dir, "mail/net/1.msg").toName.text(), "Jrgen ");
}

class EditorPrinting : public testing::Test {
protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    oldPath = path ? path : "";
  }
  void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }
  void pathStartsWith(const std::filesystem::path& dir) {
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
  }
  std::string oldPath;
};

TEST_F(EditorPrinting, PrintSpoolsTheMessageRawThroughLp) {
  Board board;
  test::ScratchDir spool;
  spool.write("bin/lp", "#!/bin/sh\necho \"$@\" >> '" + (spool / "args").string() +
                            "'\ncat >> '" + (spool / "jobs").string() + "'\n");
  std::filesystem::permissions(spool / "bin/lp", std::filesystem::perms::owner_all);
  pathStartsWith(spool / "bin");
  test::RunResult r = board.run("*+*q");
  EXPECT_EQ(r.status, 0);
  std::string first = "From : Sysop" + std::string(31, ' ') + "22 Dec 26  01:00:00\r\n" +
                      "To   : All\r\nSubj : Welcome\r\n\r\nHello\r\nWorld\r\n\f";
  std::string second = "From : Joe" + std::string(33, ' ') + "22 Dec 26  01:00:00\r\n" +
                       "To   : Sysop\r\nSubj : Subject\r\n\r\nHi\r\n\f";
  EXPECT_EQ(spool.read("jobs"), first + second);
  EXPECT_EQ(spool.read("args"), "-s -o raw\n-s -o raw\n");
  EXPECT_EQ(r.out.find("Nothing was printed"), std::string::npos);
}

TEST_F(EditorPrinting, WithoutASpoolerTheOperatorIsTold) {
  Board board;
  test::ScratchDir nothing;
  setenv("PATH", nothing.path().c_str(), 1);
  test::RunResult r = board.run("*q");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(
      r.out.find("\x1b[23;1HEnter command :\x1b[23;20HNothing was printed: the spooler "
                 "(lp) failed\x1b[23;16Hq"),
      std::string::npos);
}

TEST_F(EditorPrinting, TheSpoolersOwnWordsWhenItFails) {
  Board board;
  test::ScratchDir spool;
  spool.write("bin/lp", "#!/bin/sh\ncat >/dev/null\nprintf 'lp: Error - no default "
                        "destination available.\\n\\033[2J' >&2\nexit 1\n");
  std::filesystem::permissions(spool / "bin/lp", std::filesystem::perms::owner_all);
  pathStartsWith(spool / "bin");
  test::RunResult r = board.run("*q");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\x1b[23;1HEnter command :\x1b[23;20HNot printed: lp: Error - no "
                       "default destination available.\x1b[23;16Hq"),
            std::string::npos);
}

TEST(EditorProgram, AMoveIntoAnEmptyAreaMakesMessage2) {
  Board board;
  test::writeAreaDefinition(board.dir, 3, "empty\\", 0);
  std::filesystem::create_directories(board.dir / "empty");
  std::string first = board.dir.read("mail/net/1.msg");
  test::RunResult r = board.run("M3\rq");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(board.dir.list("empty"), std::vector<std::string>{"2.msg"});
  EXPECT_EQ(board.dir.read("empty/2.msg"), first);
}

TEST(EditorProgram, MoveAndZapOnTheBoard) {
  Board board;
  test::writeAreaDefinition(board.dir, 2, "c:\\Other\\", 0);
  // A drive letter names the drive's entry in the board's directory.
  std::filesystem::create_directories(board.dir / "drive_c/other");
  test::writeMessage(board.dir, "drive_c/other/3.msg", makeHeader("x", "y"));
  std::string seventh = board.dir.read("mail/net/7.MSG");
  // 7 goes to area 2 as its message 4 (High drops to 6, message 1 becomes current);
  // Z deletes 1 (Low rises to 2; no message is left).
  test::RunResult r = board.run("7\rM2\rZq");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(board.dir.read("drive_c/other/4.msg"), seventh);
  EXPECT_TRUE(board.dir.list("mail/net").empty());
  auto screen = test::renderScreen(r.out.substr(0, r.out.rfind("\x1b[2J")));
  EXPECT_NE(test::rowText(screen, 6).find("Low :0002   High:0006"), std::string::npos);
}

// The editor writes through a symbolic link only when its owner is the runner or the
// board directory's owner: a message behind a stranger's link is not opened for its
// edits (its file keeps its bytes), and a Move into an area whose drive_x link is a
// stranger's makes no copy there and keeps its source, with the reason on row 23.
TEST(EditorProgram, WritesFollowOnlyTheRunnersOrTheDirectoryOwnersLinks) {
  if (geteuid() != 0)
    GTEST_SKIP() << test::kNeedsRoot;
  for (uint32_t owner : {test::kStranger, 0u}) {
    SCOPED_TRACE(owner);
    Board board;
    test::ScratchDir outside;
    std::filesystem::rename(board.dir / "mail/net/7.MSG", outside / "7.MSG");
    ASSERT_TRUE(
        test::makeLinkOwnedBy(outside / "7.MSG", board.dir / "mail/net/7.MSG", owner));
    std::string theirs = outside.read("7.MSG");
    board.run("7\rTAnyone\rq");
    EXPECT_EQ(readHeader(outside, "7.MSG").toName.text(),
              owner == 0 ? "Anyone" : "Sysop");
    if (owner != 0) {
      EXPECT_EQ(outside.read("7.MSG"), theirs);
    }
  }
  Board board;
  test::ScratchDir drive;
  test::writeAreaDefinition(board.dir, 2, "c:\\Other\\", 0);
  test::writeMessage(drive, "other/3.msg", makeHeader("x", "y"));
  ASSERT_TRUE(
      test::makeLinkOwnedBy(drive.path(), board.dir / "drive_c", test::kStranger));
  std::string first = board.dir.read("mail/net/1.msg");
  test::RunResult r = board.run("M2\rq");
  EXPECT_EQ(r.status, 0);
  std::string note =
      "Not moved, the copy failed: " + test::strangerLinkReason(test::kStranger, true);
  EXPECT_NE(r.out.find(note.substr(0, 57) + "..."), std::string::npos) << r.out;
  EXPECT_EQ(board.dir.read("mail/net/1.msg"), first);
  EXPECT_EQ(drive.list("other"), std::vector<std::string>{"3.msg"});
}

} // namespace
} // namespace qb
