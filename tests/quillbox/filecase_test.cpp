// The files a run creates take the letter case of their neighbours: the state files
// and the notices that of the board's own files, a message that of its directory's
// messages (lower case in an empty directory). A file that exists in another case
// keeps its name.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/quillbox/runboard.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// The small board with colours, a rule that forwards a message of area 1 and one that
// waits for John Smith.
void writeForwardingBoard(const ScratchDir& dir) {
  writeSmallBoard(dir, "areas 1,2,4\r\nusers USERS.BBS\r\nformat 1\r\n"
                       "colors 1,32,0,36,1,33,0,33,0,35,0,36,1,37\r\n"
                       "netmail Jane Doe,1/2,NORMAL,KEEP\r\n");
  writeMessage(dir, "MSGS/1/1.msg", makeHeader("Fred", "Jane Doe"));
  writeMessage(dir, "MSGS/4/7.MSG", makeHeader("Fred", "John Smith"));
  dir.write("QUILLBOX.DAT", "1 John Smith\tcalled\r\n");
}

// Lower-cases the board's own files, as a DOS emulator may store them.
void lowerTheBoardsFiles(const ScratchDir& dir) {
  for (const char* name :
       {"SYSTEM1.BBS", "SYSTEM2.BBS", "SYSTEM3.BBS", "SYSTEM4.BBS", "MAIL.SYS"}) {
    std::string lower = name;
    for (char& c : lower)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fs::rename(dir / name, dir / lower);
  }
}

Names filesOf(const ScratchDir& dir, std::string_view relative) {
  Names files;
  for (const std::string& name : dir.list(relative))
    if (!fs::is_directory(dir / relative / name))
      files.push_back(name);
  return files;
}

void compileAndLogOn(const ScratchDir& dir) {
  ASSERT_EQ(runQuillbox(dir, {"compile"}).status, 0);
  dir.write("QUILLBOX.DAT", "1 John Smith\tcalled\r\n");
  ASSERT_EQ(runProgram(QUILLNOTE_BIN, {}, dir.path()).status, 0);
}

TEST(CreatedFiles, AnUpperCaseBoard) {
  ScratchDir dir;
  writeForwardingBoard(dir);
  compileAndLogOn(dir);
  EXPECT_EQ(
      filesOf(dir, "."),
      (Names{"AREASCAN.CTL", "MAIL.SYS", "QUILLBOX.BBS", "QUILLBOX.CNF", "QUILLBOX.CTL",
             "QUILLBOX.DAT", "QUILLBOX.GBS", "SYSTEM1.BBS", "SYSTEM2.BBS", "SYSTEM3.BBS",
             "SYSTEM4.BBS", "USERBASE.CTL", "USERS.BBS"}));
  // The netmail directory holds no message yet: the copy is spelled as a mail
  // processor on Linux spells its messages, and looks for them.
  EXPECT_EQ(filesOf(dir, "MSGS/NET"), (Names{"2.msg", "DIR.BBS"}));
}

TEST(CreatedFiles, ALowerCaseBoard) {
  ScratchDir dir;
  writeForwardingBoard(dir);
  lowerTheBoardsFiles(dir);
  // The netmail directory's own messages are in upper case, and the mail base of an
  // earlier program stands in upper case too.
  writeMessage(dir, "MSGS/NET/1.MSG", makeHeader("Far Away", "Sysop"));
  dir.write("USERBASE.CTL", "an older base");
  compileAndLogOn(dir);
  EXPECT_EQ(
      filesOf(dir, "."),
      (Names{"QUILLBOX.CNF", "QUILLBOX.DAT", "USERBASE.CTL", "USERS.BBS", "areascan.ctl",
             "mail.sys", "quillbox.bbs", "quillbox.ctl", "quillbox.gbs", "system1.bbs",
             "system2.bbs", "system3.bbs", "system4.bbs"}));
  EXPECT_NE(dir.read("USERBASE.CTL"), "an older base");
  EXPECT_EQ(filesOf(dir, "MSGS/NET"), (Names{"1.MSG", "2.MSG", "DIR.BBS"}));
}

} // namespace
} // namespace qb::test
