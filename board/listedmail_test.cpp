/*
 * Checks the sifting of mail entries against message files on disk. boardState gives the area
 * list, paths and mail rules in memory, and writeBoard lays out the files those areas refer to;
 * the entries in the tests name these files by area and number. The first test takes checkEntry
 * through its outcomes one at a time, the second follows the spelling remembered between two
 * calls, and the third runs leaveOutUnfitting over both lists of a notice.
 */
#include "board/listedmail.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/namepair.h"

#include "platform/boardfiles.h"
#include "tests/support/board.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

// Areas 3 (msgs\3\) and 7 (MSGS\7\, which the disk spells msgs/7) of a caller John
// Smith, whose alias is Sysop and who is told of mail to Help Desk; mail from Board to
// All is general.
NoticeMail boardState() {
  NoticeMail state;
  // A slot of the area list and the same slot of the areas belong together: area 3 stands in slot
  // 0, so its path is set in areas[0]. Area 9 has no slot, which is what the noArea case relies
  // on.
  state.header.areaList.fill(0);
  state.header.areaList[0] = 3;
  state.header.areaList[1] = 7;
  state.header.areaList[2] = kAreaListEnd;
  state.areas[0].msgPath.set("msgs\\3\\");
  // The upper-case path does not open as it stands on a disk that tells letter case apart, so an
  // entry of area 7 needs the one match of the directory's own spelling.
  state.areas[1].msgPath.set("MSGS\\7\\");
  state.rules.aliases = {test::namePair("Sysop", "John Smith")};
  state.rules.alerts = {test::namePair("John Smith", "Help Desk")};
  state.rules.generals = {test::namePair("Board", "All")};
  state.callerName = "John Smith";
  return state;
}

// Each file stands for one outcome, and the addressee decides which list it fits.
void writeBoard(const test::ScratchDir& dir) {
  using test::makeHeader;
  test::writeMessage(dir, "msgs/3/5.msg", makeHeader("Fred", "John Smith"));
  test::writeMessage(dir, "msgs/3/6.MSG", makeHeader("Fred", "JOHN SMITH"));
  test::writeMessage(dir, "msgs/3/7.msg", makeHeader("Fred", "Zoe Zed"));
  test::writeMessage(dir, "msgs/3/8.msg", makeHeader("Fred", "sysop"));
  test::writeMessage(dir, "msgs/3/9.msg", makeHeader("Fred", "Help Desk"));
  test::writeMessage(dir, "msgs/3/10.msg", makeHeader("Board", "All"));
  // No bytes to read is not a failed read: the header decodes as zeros, so the entry counts as
  // other mail and not as unread.
  dir.write("msgs/3/11.msg", "");
  std::filesystem::create_directories(dir / "msgs/3/12.msg");
  // The names tried for number 21 are 21.msg and 21.MSG. This mixed spelling is neither, so the
  // entry counts as gone although the file is there.
  test::writeMessage(dir, "msgs/7/21.Msg", makeHeader("Fred", "John Smith"));
  test::writeMessage(dir, "msgs/7/22.MSG", makeHeader("Fred", "John Smith"));
}

TEST(CheckEntry, WhatTheMessageOfAnEntryIsNow) {
  struct Case {
    const char* what;
    MailEntry entry;
    EntryList list;
    EntryCheck check;
  };
  const Case cases[] = {
      {"addressed to him", {3, 5, 0}, EntryList::user, EntryCheck::fits},
      {"in upper case, named in upper case",
       {3, 6, 1},
       EntryList::user,
       EntryCheck::fits},
      {"now to another user", {3, 7, 0}, EntryList::user, EntryCheck::otherMail},
      {"his alias", {3, 8, 0}, EntryList::user, EntryCheck::fits},
      {"an addressee he is told of", {3, 9, 0}, EntryList::user, EntryCheck::fits},
      {"general mail in his own list",
       {3, 10, 0},
       EntryList::user,
       EntryCheck::otherMail},
      {"general mail in the general list",
       {3, 10, 0},
       EntryList::general,
       EntryCheck::fits},
      {"his own mail in the general list",
       {3, 5, 0},
       EntryList::general,
       EntryCheck::otherMail},
      {"an empty file", {3, 11, 0}, EntryList::user, EntryCheck::otherMail},
      {"a directory in its place", {3, 12, 0}, EntryList::user, EntryCheck::gone},
      {"no such message", {3, 13, 0}, EntryList::user, EntryCheck::gone},
      {"an area no longer in the area list",
       {9, 5, 0},
       EntryList::user,
       EntryCheck::noArea},
      {"a directory spelt otherwise on disk",
       {7, 22, 0},
       EntryList::user,
       EntryCheck::fits},
      {"a spelling only a read of the directory finds",
       {7, 21, 0},
       EntryList::user,
       EntryCheck::gone},
  };
  test::ScratchDir dir(true);
  writeBoard(dir);
  NoticeMail state = boardState();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, so that no spelling or directory learnt in one case helps the next, and
    // the count of directory reads below belongs to this entry alone.
    BoardFiles files;
    ListedMessages messages(files);
    CheckedEntry checked = checkEntry(messages, state, c.entry, c.list);
    EXPECT_EQ(checked.check, c.check);
    EXPECT_EQ(checked.header.has_value(),
              c.check == EntryCheck::fits || c.check == EntryCheck::otherMail);
    // The caller waits for his notice, so even an entry that is gone must not cost a read of the
    // message directory.
    EXPECT_EQ(files.directoryReads, 0U);
  }
}

// Both calls share one ListedMessages, since the spelling is kept there for each area. It is
// indexed by the area number, 3, and not by the slot in the area list.
TEST(CheckEntry, TheSpellingThatOpenedLastIsTriedFirst) {
  test::ScratchDir dir(true);
  writeBoard(dir);
  NoticeMail state = boardState();
  BoardFiles files;
  ListedMessages messages(files);
  // 6.msg at index 0 does not open and 6.MSG at index 1 does, so index 1 is remembered.
  EXPECT_EQ(checkEntry(messages, state, {3, 6, 0}, EntryList::user).check,
            EntryCheck::fits);
  EXPECT_EQ(messages.areas[3].spelling, 1U) << "upper case";
  // The search now starts at index 1 with 5.MSG, which is not there, and wraps round, (1 + 1) % 2
  // = 0, to 5.msg.
  EXPECT_EQ(checkEntry(messages, state, {3, 5, 0}, EntryList::user).check,
            EntryCheck::fits);
  EXPECT_EQ(messages.areas[3].spelling, 0U) << "as the board's text spells it";
}

TEST(LeaveOutUnfitting, TakesOutWhatNoLongerFitsAndKeepsTheOrder) {
  test::ScratchDir dir(true);
  writeBoard(dir);
  NoticeMail state = boardState();
  // Two entries that fit stand among two that do not, to show that the order survives the removal.
  // Area 120 lies beyond the listed areas 0 to 99.
  state.callerMail = {{3, 7, 0}, {3, 5, 0}, {3, 13, 1}, {3, 8, 0}, {120, 7, 0}};
  state.generalMail = {{3, 10, 0}, {3, 9, 0}};
  BoardFiles files;
  std::vector<LeftOutEntry> leftOut = leaveOutUnfitting(files, state);
  EXPECT_EQ(state.callerMail, (std::vector<MailEntry>{{3, 5, 0}, {3, 8, 0}, {120, 7, 0}}))
      << "an entry no notice lists is not looked at";
  // Mail to Help Desk is the caller's own, but no general mail, so 9 leaves this list although it
  // would fit the other.
  EXPECT_EQ(state.generalMail, (std::vector<MailEntry>{{3, 10, 0}}));
  // The caller's two come first, then the general one, because the caller's list is sifted first.
  ASSERT_EQ(leftOut.size(), 3U);
  EXPECT_EQ(leftOut[0].entry, (MailEntry{3, 7, 0}));
  EXPECT_EQ(leftOut[0].checked.check, EntryCheck::otherMail);
  EXPECT_EQ(leftOut[0].checked.header->toName.text(), "Zoe Zed");
  EXPECT_EQ(leftOut[1].entry, (MailEntry{3, 13, 1}));
  EXPECT_EQ(leftOut[1].checked.check, EntryCheck::gone);
  EXPECT_EQ(leftOut[1].list, EntryList::user);
  EXPECT_EQ(leftOut[2].entry, (MailEntry{3, 9, 0}));
  EXPECT_EQ(leftOut[2].list, EntryList::general);
}

} // namespace
} // namespace qb
