/*
 * Checks the vote on letter case against real files in a scratch directory. A table row writes its
 * names, asks for the spelling of a new file and compares the text; the new file itself is not
 * created.
 */
#include "board/createdfiles.h"

#include <gtest/gtest.h>

#include "platform/boardfiles.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

using Names = std::vector<std::string>;

// The board directory's case comes from the board's own files alone: the sysop's
// files, the system's and directories beside them do not count.
TEST(CreatedFiles, TheBoardDirectorysCaseComesFromItsDefinitionFiles) {
  // "Most are lower" counts 1 to 2, and the tie counts 1 to 1. In the last row only MAIL.SYS
  // votes; its four lower-case neighbours would turn the result if they counted.
  struct Case {
    const char* what;
    Names files;
    const char* controlName;
  } cases[] = {
      {"upper", {"SYSTEM.BBS", "SYSTEM1.BBS", "MAIL.SYS"}, "QUILLBOX.CTL"},
      {"lower", {"system.bbs", "system1.bbs", "mail.sys"}, "quillbox.ctl"},
      {"most are lower", {"SYSTEM.BBS", "system1.bbs", "mail.sys"}, "quillbox.ctl"},
      {"a tie", {"SYSTEM.BBS", "mail.sys"}, "QUILLBOX.CTL"},
      {"no board files", {"notes.txt", "quillbox.cnf"}, "QUILLBOX.CTL"},
      {"mixed case counts for neither",
       {"System.Bbs", "Mail.Sys", "system3.bbs"},
       "quillbox.ctl"},
      {"other names do not count",
       {"MAIL.SYS", "user.bbs", "quillbox.cnf", "mailhead.bbs", "system.bak"},
       "QUILLBOX.CTL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir(true);
    for (const std::string& name : c.files)
      dir.write(name, "");
    dir.write("msgs/1.msg", ""); // a directory, whatever its files
    // Made anew for each row and after its files are written, so that no listing from another row
    // can answer.
    BoardFiles files;
    EXPECT_EQ(boardFileName(files, "QUILLBOX.CTL"), c.controlName);
  }
}

TEST(CreatedFiles, ANewMessageFollowsItsDirectorysExtensions) {
  // In the last row DIR.BBS and README.TXT would outvote "3.msg" by 2 to 1 if they counted.
  struct Case {
    const char* what;
    Names messages;
    const char* boardFile;
    const char* expected;
  } cases[] = {
      {"upper", {"1.MSG", "2.MSG", "4.MSG"}, "system.bbs", "MSGS\\5.MSG"},
      {"lower", {"1.msg", "2.msg"}, "SYSTEM.BBS", "MSGS\\5.msg"},
      {"most are upper", {"1.MSG", "2.MSG", "3.msg"}, "system.bbs", "MSGS\\5.MSG"},
      {"a tie, lower", {"1.MSG", "2.msg"}, "SYSTEM.BBS", "MSGS\\5.msg"},
      {"an empty directory, lower", {}, "SYSTEM.BBS", "MSGS\\5.msg"},
      {"only mixed case, lower", {"1.Msg", "2.mSG"}, "SYSTEM.BBS", "MSGS\\5.msg"},
      {"other files do not count",
       {"DIR.BBS", "README.TXT", "3.msg"},
       "SYSTEM.BBS",
       "MSGS\\5.msg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir(true);
    // The board's file has the case opposite to the expected extension in every row, so an answer
    // taken from the board directory would fail.
    dir.write(c.boardFile, "");
    // On disk the directory is "Msgs" but it is asked for as "MSGS\": the lookup must ignore case,
    // and the new name keeps the caller's spelling.
    std::filesystem::create_directory(dir / "Msgs");
    for (const std::string& name : c.messages)
      dir.write("Msgs/" + name, "");
    BoardFiles files;
    LetterCase letterCase = messageLetterCase(files, "MSGS\\");
    EXPECT_EQ(newMessageFileName("MSGS\\", 5, letterCase), c.expected);
  }
}

TEST(CreatedFiles, AMissingMessageDirectoryIsLowerCase) {
  test::ScratchDir dir(true);
  // An upper-case board file, so that falling back on the board's convention would give the wrong
  // answer.
  dir.write("MAIL.SYS", "");
  BoardFiles files;
  EXPECT_EQ(messageLetterCase(files, "NOWHERE\\"), LetterCase::lower);
}

} // namespace
} // namespace qb
