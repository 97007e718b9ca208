// The installed bash completions, run in bash as it runs them: the words of the
// command line in COMP_WORDS, the word being completed at COMP_CWORD, and the offers
// read back from COMPREPLY.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/install/installboard.h"
#include "tests/install/staging.h"
#include "tests/quillbox/runboard.h"

namespace qb::test {
namespace {
namespace fs = std::filesystem;

struct Completion {
  std::vector<std::string> words; // after the program's name; the last is completed
  std::string offers;             // COMPREPLY, a line each
};

// Sources the program's installed completion in a bash without a profile, in `dir`,
// and completes the last of `words`. COMP_WORDS[0] is the installed program's path,
// as a sysop may type it.
std::string complete(const std::string& program, const std::vector<std::string>& words,
                     const fs::path& dir) {
  const Staging& s = staging();
  std::string script = "source \"$1\" || exit 9; shift; COMP_WORDS=(\"$@\"); "
                       "COMP_CWORD=$(($# - 1)); _" +
                       program + "; printf '%s\\n' \"${COMPREPLY[@]}\"";
  std::vector<std::string> args = {
      "--norc",
      "--noprofile",
      "-c",
      script,
      "bash",
      (s.root() / "share/bash-completion/completions" / program).string(),
      (s.root() / "bin" / program).string()};
  args.insert(args.end(), words.begin(), words.end());
  RunResult run = runProgram(findOnPath("bash"), args, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  return run.out == "\n" ? "" : run.out;
}

class BashCompletion : public ::testing::Test {
protected:
  void SetUp() override {
    if (findOnPath("bash").empty())
      GTEST_SKIP() << "no bash";
    ASSERT_EQ(staging().install.status, 0) << staging().install.err;
  }
};

TEST_F(BashCompletion, QuillboxOffersItsCommandsAndOptions) {
  ScratchDir dir;
  const Completion cases[] = {
      {{""}, "compile\nupdate\neditor\n"},
      {{"c"}, "compile\n"},
      {{"-"}, "--help\n--version\n"},
      {{"--v"}, "--version\n"},
      {{"x"}, ""},
      {{"compile", ""}, ""}, // it reads no second word
  };
  for (const Completion& c : cases)
    EXPECT_EQ(complete("quillbox", c.words, dir.path()), c.offers) << c.words.back();
}

TEST_F(BashCompletion, QuillnoteOffersItsOptionsAlone) {
  ScratchDir dir;
  const Completion cases[] = {
      {{""}, "--help\n--version\n"},
      {{"--h"}, "--help\n"},
      {{"--help", ""}, ""},
  };
  for (const Completion& c : cases)
    EXPECT_EQ(complete("quillnote", c.words, dir.path()), c.offers) << c.words.back();
}

// The names come from the user index of the board's last compile, in its order, a word
// at a time, matched in any letter case as quillinfo matches them; a word the shell would
// take for its own is offered quoted.
TEST_F(BashCompletion, QuillinfoOffersTheBoardsCallersAfterUser) {
  ScratchDir board;
  writeMailBoard(board);
  writeUserFile(board, "USERS.BBS",
                {"Sysop", "john smith", "John Sands", "Jane Doe", "Pat O'Hara"});
  RunResult compile =
      runProgram((staging().root() / "bin/quillbox").string(), {"compile"}, board.path());
  ASSERT_EQ(compile.status, 0) << compile.out << compile.err;
  const Completion cases[] = {
      {{""}, "user\n"},
      {{"u"}, "user\n"},
      {{"-"}, "--json\n--help\n--version\n--\n"},
      {{"--json", ""}, "user\n"},
      {{"user", ""}, "Jane\nJohn\njohn\nPat\nSysop\n"},
      {{"user", "j"}, "Jane\nJohn\njohn\n"},
      {{"user", "JO"}, "John\njohn\n"},
      {{"user", "JOHN", ""}, "Sands\nsmith\n"},
      {{"user", "john", "sm"}, "smith\n"},
      {{"--json", "user", "pat", "--json", ""}, "O\\'Hara\n"},
      {{"user", "john", "smith", ""}, ""},
      {{"user", "nobody", ""}, ""},
      {{"--", "user", "--"}, ""}, // after "--" a word is a name's, never an option
      {{"--help", ""}, ""},
      {{"other", ""}, ""},
  };
  for (const Completion& c : cases) {
    std::string line;
    for (const std::string& word : c.words)
      line += word + " ";
    EXPECT_EQ(complete("quillinfo", c.words, board.path()), c.offers) << line;
  }
}

// Without a compiled board (no QUILLBOX.CTL) there is no name to offer, and nothing
// of quillinfo's failure shows.
TEST_F(BashCompletion, QuillinfoOffersNoNamesWithoutACompiledBoard) {
  ScratchDir dir;
  EXPECT_EQ(complete("quillinfo", {"user", ""}, dir.path()), "");
  EXPECT_EQ(complete("quillinfo", {""}, dir.path()), "user\n");
  EXPECT_TRUE(dir.list().empty());
}

} // namespace
} // namespace qb::test
