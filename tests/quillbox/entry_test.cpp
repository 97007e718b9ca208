// The command entry of quillbox: the banner, the usage screen, the command words and
// the runs that end before they reach their work.
#include <gtest/gtest.h>

#include <optional>

#include "tests/quillbox/runboard.h"

namespace qb::test {
namespace {

const std::string kSmallCnf = "areas 1,2,3,4\r\nusers USERS.BBS\r\n";

// The whole screen, written out: the clear, the banner that heads every run, the usage.
TEST(CommandEntry, NoArgumentShowsTheUsageAndTouchesNothing) {
  ScratchDir dir;
  writeSmallBoard(dir, kSmallCnf);
  dir.write("QUILLBOX.DAT", "  Sysop\tx\r\n");
  auto before = snapshot(dir);
  RunResult run = runQuillbox(dir, {});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "\x1b[2J\n"
            "Quillbox 2.06!  Copyright (c) the Quillbox authors. All rights reserved.\n"
            "Please report faults to the Quillbox authors with the text shown above.\n"
            "\tUsage :-    QUILLBOX <command> \n"
            "\tCommands:-  Compile, Update and Editor\n"
            "\n"
            "Quillbox is shareware. If it serves your board, please send a contribution\n"
            "to the Quillbox authors: the section \"Contributions\" of README.md says "
            "where.\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(snapshot(dir), before);
}

// Each word either runs one command (seen by the message that command ends with on an
// empty directory) or gets the reply, with no line end after it.
TEST(CommandEntry, CommandWordsMatchWholeAndWithoutRegardToCase) {
  const std::string updateEnd = "Could not find QUILLBOX.CTL.  Abort!\n\n";
  const std::string compileEnd =
      "Compiling configuration table :   \nCan't find QUILLBOX.CNF !    Abort!\n";
  struct Case {
    std::vector<std::string> args;
    std::string afterBanner;
    int status;
    std::string missing = {}; // the file the error stream names
  } cases[] = {
      {{"UPDATE"}, updateEnd, 3, "QUILLBOX.CTL"},
      {{"update", "compile"}, updateEnd, 3, "QUILLBOX.CTL"},
      {{"Compile"}, compileEnd, 3, "QUILLBOX.CNF"},
      {{"COMPILE", "extra", "words"}, compileEnd, 3, "QUILLBOX.CNF"},
      {{"comp"}, "I don't understand comp.. Type \"QUILLBOX <cr>\" for options.", 0},
      {{"compiles"},
       "I don't understand compiles.. Type \"QUILLBOX <cr>\" for options.",
       0},
      {{"", "compile"}, "I don't understand .. Type \"QUILLBOX <cr>\" for options.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ScratchDir dir;
    RunResult run = runQuillbox(dir, c.args);
    EXPECT_EQ(run.out, startOfRun() + c.afterBanner);
    EXPECT_EQ(run.status, c.status);
    std::string named = c.missing.empty()
                            ? ""
                            : fileErrorLine("quillbox", dir, c.missing, c.missing,
                                            "No such file or directory");
    EXPECT_EQ(run.err, named + (c.status == 3 ? "\nAbnormal program termination\n" : ""));
    EXPECT_TRUE(dir.list().empty());
  }
}

TEST(CommandEntry, FurtherWordsAfterCompileChangeNothing) {
  ScratchDir plain, extra;
  writeSmallBoard(plain, kSmallCnf);
  writeSmallBoard(extra, kSmallCnf);
  RunResult one = runQuillbox(plain, {"compile"});
  RunResult two = runQuillbox(extra, {"compile", "update", "-x"});
  EXPECT_EQ(one.status, two.status);
  EXPECT_EQ(one.out, two.out);
  EXPECT_EQ(snapshot(plain), snapshot(extra));
  EXPECT_TRUE(readAnyCase(plain, "QUILLBOX.CTL"));
}

TEST(CommandEntry, UpdateWithoutAUsableControlFileLeavesEveryFileAlone) {
  struct Case {
    const char* what;
    std::optional<std::string> control;
    std::string outEnd;
    std::string reason;
  } cases[] = {
      {"no QUILLBOX.CTL", std::nullopt, "Could not find QUILLBOX.CTL.  Abort!\n\n",
       "No such file or directory"},
      // 200 slots of area 25443 and never the end of the list
      {"an area list without its end", std::string(700, 'c'),
       "QUILLBOX.CTL holds no end to its area list.  Abort!\n\n",
       "no end to its area list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    writeSmallBoard(dir, kSmallCnf);
    if (c.control)
      dir.write("QUILLBOX.CTL", *c.control);
    dir.write("USERBASE.CTL", std::string(44, 'u'));
    dir.write("QUILLBOX.DAT", "  Sysop\tx\r\n");
    auto before = snapshot(dir);
    RunResult run = runQuillbox(dir, {"update"});
    EXPECT_EQ(run.out, startOfRun() + c.outEnd);
    EXPECT_EQ(run.err,
              fileErrorLine("quillbox", dir, "QUILLBOX.CTL", "QUILLBOX.CTL", c.reason) +
                  "\nAbnormal program termination\n");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(snapshot(dir), before);
  }
}

} // namespace
} // namespace qb::test
