// Runs side by side on one board, round after round of new mail: two updates, a
// compile with an update, the editor with an update. Whatever order the board's lock
// gives them, the board ends as the same runs one after the other leave it: nothing
// lost, nothing done twice, nothing that one run wrote undone by the other.
#include <gtest/gtest.h>

#include <future>

#include "tests/quillbox/runboard.h"
#include "tests/safety/safetyboard.h"

namespace qb::test {
namespace {

constexpr int kRounds = 10;

struct Command {
  std::vector<std::string> args;
  std::string keys; // for the editor
};

RunResult start(const ScratchDir& dir, const Command& run) {
  return runProgram(QUILLBOX_BIN, run.args, dir.path(), run.keys);
}

// The alias message of a round, where the editor switches HOLD on while the update
// switches its addressee.
std::string editorKeys(int round) {
  return std::to_string(4 + 5 * (round - 1) + 1) + "\rHq";
}

void checkRounds(const std::function<std::pair<Command, Command>(int)>& runsOf) {
  ScratchDir board;
  ScratchDir alone;
  for (const ScratchDir* dir : {&board, &alone}) {
    writeRuleBoard(*dir);
    writeAreaDefinition(*dir, 0, "MSGS\\1\\"); // where the editor starts
    ASSERT_EQ(runQuillbox(*dir, {"compile"}).status, 0);
  }
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::pair<Command, Command> runs = runsOf(round);
    const Command& first = runs.first;
    const Command& second = runs.second;
    addRoundOfMail(board, round);
    addRoundOfMail(alone, round);
    auto one = std::async(std::launch::async, [&] { return start(board, first); });
    auto two = std::async(std::launch::async, [&] { return start(board, second); });
    RunResult a = one.get();
    RunResult b = two.get();
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(start(alone, first).status, 0);
    EXPECT_EQ(start(alone, second).status, 0);
    ASSERT_EQ(boardFiles(board), boardFiles(alone));
  }
}

TEST(SideBySide, TwoUpdates) {
  checkRounds([](int) {
    return std::pair(Command{{"update"}, {}}, Command{{"update"}, {}});
  });
}

TEST(SideBySide, CompileAndUpdate) {
  // One after the other they leave what the compile alone leaves, in either order.
  checkRounds([](int) {
    return std::pair(Command{{"compile"}, {}}, Command{{"update"}, {}});
  });
}

TEST(SideBySide, TheEditorAndAnUpdate) {
  checkRounds([](int round) {
    return std::pair(Command{{"update"}, {}}, Command{{"editor"}, editorKeys(round)});
  });
}

} // namespace
} // namespace qb::test
