// --help and --version of both programs, and quillnote's refusal of every other
// argument, on a board where a real run would change files.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/install/installboard.h"
#include "tests/quillbox/runboard.h"

namespace qb::test {
namespace {

// A compiled board at a caller's logon, with the notice of an earlier logon: a run of
// either program would rewrite or delete something here.
void writeBoardAtLogon(const ScratchDir& board) {
  writeMailBoard(board);
  ASSERT_EQ(runProgram(QUILLBOX_BIN, {"compile"}, board.path()).status, 0);
  logOnJohn(board);
  board.write("QUILLBOX.BBS", "the notice of the last logon\r\n");
}

TEST(Options, AnswerOnStandardOutputAloneAndTouchNothing) {
  const std::string version = QUILLBOX_VERSION;
  const std::string quillboxHelpStart = "Usage: quillbox COMMAND\n";
  const std::string quillnoteHelpStart = "Usage: quillnote [--help | --version]\n";
  const std::string quillinfoHelpStart = "Usage: quillinfo [--json] [user NAME]\n";
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string exact; // the whole output, or empty
    std::string start; // else how it starts
  } cases[] = {
      {QUILLBOX_BIN, {"--version"}, "quillbox " + version + "\n", ""},
      {QUILLBOX_BIN, {"--version", "compile"}, "quillbox " + version + "\n", ""},
      {QUILLNOTE_BIN, {"--version"}, "quillnote " + version + "\n", ""},
      {QUILLBOX_BIN, {"--help"}, "", quillboxHelpStart},
      {QUILLBOX_BIN, {"--help", "update"}, "", quillboxHelpStart},
      {QUILLNOTE_BIN, {"--help"}, "", quillnoteHelpStart},
      {QUILLNOTE_BIN, {"--version", "--help"}, "quillnote " + version + "\n", ""},
      {QUILLINFO_BIN, {"--version"}, "quillinfo " + version + "\n", ""},
      {QUILLINFO_BIN, {"--json", "--version"}, "quillinfo " + version + "\n", ""},
      {QUILLINFO_BIN, {"--help"}, "", quillinfoHelpStart},
      {QUILLINFO_BIN, {"user", "John Smith", "--help"}, "", quillinfoHelpStart},
  };
  ScratchDir board;
  writeBoardAtLogon(board);
  auto before = snapshot(board);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args[0]);
    RunResult run = runProgram(c.program, c.args, board.path());
    if (!c.exact.empty())
      EXPECT_EQ(run.out, c.exact);
    else
      EXPECT_TRUE(run.out.starts_with(c.start)) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos); // no screen clear, no banner
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(snapshot(board), before);
  }
}

// The summaries name what a sysop looks for in them and fit an 80-column terminal.
TEST(Options, HelpNamesTheCommandsOptionsAndStatuses) {
  struct Case {
    const char* program;
    std::vector<std::string> mentions;
  } cases[] = {
      {QUILLBOX_BIN,
       {"compile", "update", "editor", "--help", "--version", "Exit status",
        "1 interrupted", "3 any other failure", "quillbox(1)", "quillbox.cnf(5)"}},
      {QUILLNOTE_BIN,
       {"QUILLBOX.DAT", "--help", "--version", "Exit status", "2 an argument",
        // a failure removes the notices of the last logon, which go first
        "3 a failure (no notice of an earlier caller is left)", "quillnote(1)"}},
      {QUILLINFO_BIN,
       {"user NAME", "--json", "--help", "--version", "reading only", "Exit status",
        "2 an argument", "3 a failure", "quillinfo(1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ScratchDir dir;
    std::string help = runProgram(c.program, {"--help"}, dir.path()).out;
    for (const std::string& word : c.mentions)
      EXPECT_NE(help.find(word), std::string::npos) << word;
    std::stringstream lines(help);
    for (std::string line; std::getline(lines, line);)
      EXPECT_LE(line.size(), 80u) << line;
    EXPECT_TRUE(help.ends_with(".\n"));
  }
}

// Options are matched exactly and only as the first word; any other word keeps the
// command entry as it always was.
TEST(Options, QuillboxTakesOtherSpellingsAsWords) {
  const std::string reply = "I don't understand %s.. Type \"QUILLBOX <cr>\" for options.";
  for (const char* word : {"--HELP", "--Version", "-h", "--help=all"}) {
    SCOPED_TRACE(word);
    ScratchDir dir;
    RunResult run = runQuillbox(dir, {word});
    std::string expected = reply;
    expected.replace(expected.find("%s"), 2, word);
    EXPECT_EQ(run.out, startOfRun() + expected);
    EXPECT_EQ(run.status, 0);
  }
  ScratchDir empty;
  RunResult compile = runQuillbox(empty, {"compile", "--help"});
  EXPECT_EQ(compile.out, startOfRun() + "Compiling configuration table :   \n"
                                        "Can't find QUILLBOX.CNF !    Abort!\n");
  EXPECT_EQ(compile.status, 3);
}

TEST(Options, QuillnoteRefusesArgumentsItDoesNotKnowAndTouchesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string shown; // the argument as the message names it
  } cases[] = {
      {{"-x"}, "-x"},
      {{"--HELP"}, "--HELP"},
      {{"update"}, "update"},
      {{""}, ""},
      {{"--help", "--bogus"}, "--bogus"},
      {{"\x1b[2J\x07"}, "?[2J?"},
  };
  ScratchDir board;
  writeBoardAtLogon(board);
  auto before = snapshot(board);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    RunResult run = runProgram(QUILLNOTE_BIN, c.args, board.path());
    EXPECT_EQ(run.err, "quillnote: unknown argument \"" + c.shown +
                           "\"\n"
                           "quillnote: usage: quillnote [--help | --version]\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(snapshot(board), before);
  }
  // Without an argument the same board gets its notice: the refusals were not for
  // want of something to do.
  EXPECT_EQ(runProgram(QUILLNOTE_BIN, {}, board.path()).status, 0);
  EXPECT_EQ(readAnyCase(board, "QUILLBOX.BBS"), johnsNotice());
}

} // namespace
} // namespace qb::test
