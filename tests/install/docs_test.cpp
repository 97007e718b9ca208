// What ships beside the programs: the man pages, the example jobs of the set-up guide,
// and a build of the programs alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/install/installboard.h"
#include "tests/quillbox/runboard.h"

namespace qb::test {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kSource = SOURCE_DIR;

std::vector<fs::path> filesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ManPages, EveryProgramAndTheConfigurationHaveOne) {
  for (const std::string& program : installedPrograms())
    EXPECT_TRUE(fs::is_regular_file(kSource / "doc/man" / (program + ".1"))) << program;
  EXPECT_TRUE(fs::is_regular_file(kSource / "doc/man/quillbox.cnf.5"));
}

TEST(ManPages, RenderWithoutWarnings) {
  std::string groff = findOnPath("groff");
  if (groff.empty())
    GTEST_SKIP() << "no groff";
  for (const fs::path& page : filesIn(kSource / "doc/man")) {
    SCOPED_TRACE(page.filename().string());
    ScratchDir dir;
    RunResult run = runProgram(groff, {"-man", "-ww", "-z", page.string()}, dir.path());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
  }
}

// The guides and the man pages write the version out; each place names the version the
// programs are built as, so that a new version leaves none behind.
TEST(Docs, NameTheVersionTheProgramsAre) {
  const std::regex versioned(
      R"re((Quillbox|quillbox|quillnote|quillinfo)(\\? |_)([0-9]+\.[0-9]+)|"quillinfo": "([0-9.]+)")re");
  std::vector<fs::path> files = filesIn(kSource / "doc/man");
  for (const fs::path& guide : filesIn(kSource / "doc"))
    if (guide.extension() == ".md")
      files.push_back(guide);
  files.push_back(kSource / "README.md");
  size_t named = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
    for (std::sregex_iterator it(text.begin(), text.end(), versioned), end; it != end;
         ++it) {
      const std::smatch& match = *it;
      EXPECT_EQ(match[3].matched ? match[3].str() : match[4].str(), QUILLBOX_VERSION)
          << match.str();
      ++named;
    }
  }
  EXPECT_GT(named, 0u);
}

// systemd-analyze reads the templates as instances and names every unknown setting,
// missing unit and command that is not there.
TEST(ExampleJobs, SystemdUnitsVerify) {
  std::string analyze = findOnPath("systemd-analyze");
  if (analyze.empty())
    GTEST_SKIP() << "no systemd-analyze";
  std::vector<std::string> args = {"verify", "--man=no"};
  for (const fs::path& file : filesIn(kSource / "examples/systemd"))
    if (file.extension() != ".sh")
      args.push_back(file.string());
  ASSERT_GT(args.size(), 2u);
  ScratchDir dir;
  RunResult run = runProgram(analyze, args, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  // Lines about the machine's own units are not ours to judge.
  EXPECT_EQ(run.err.find("quill"), std::string::npos) << run.err;
}

// The logon flag is there before the watcher starts (it looks once at the start); the
// update flag comes while it waits. Each flag goes only once its program has ended.
TEST(ExampleJobs, TheWatcherAnswersTheBoardsFlags) {
  if (findOnPath("inotifywait").empty())
    GTEST_SKIP() << "no inotifywait";
  ScratchDir board;
  writeMailBoard(board);
  ASSERT_EQ(runProgram(QUILLBOX_BIN, {"compile"}, board.path()).status, 0);
  logOnJohn(board);
  board.write("qbnotice.flg", "notice\r\n");
  Watcher watcher(board.path());
  ASSERT_TRUE(goneWithin(board, "qbnotice.flg", 20s));
  ASSERT_TRUE(goneWithin(board, "qbnotice.run", 20s));
  EXPECT_EQ(readAnyCase(board, "QUILLBOX.BBS"), johnsNotice());
  EXPECT_TRUE(readAnyCase(board, "QUILLBOX.DAT"));

  board.write("QBUPDATE.FLG", "update\r\n");
  ASSERT_TRUE(goneWithin(board, "QBUPDATE.FLG", 20s));
  ASSERT_TRUE(goneWithin(board, "QBUPDATE.RUN", 20s));
  EXPECT_FALSE(readAnyCase(board, "QUILLBOX.DAT")); // the update took it
}

// The watcher's own logic, with stand-ins for the programs: each writes a line into
// calls.log in the board's directory when it starts and when it ends, and takes as
// as long and ends with the status that its script says.
class WatcherLogic : public ::testing::Test {
protected:
  ScratchDir board;
  ScratchDir programs;
  fs::path log = programs / "watcher.log";

  void SetUp() override {
    if (findOnPath("inotifywait").empty())
      GTEST_SKIP() << "no inotifywait";
    standIn("quillnote", "0", 0);
    standIn("quillbox", "0", 0);
  }
  void standIn(const std::string& name, const std::string& seconds, int status) {
    programs.write(name, "#!/bin/sh\necho \"" + name + " start\" >>calls.log\nsleep " +
                             seconds + "\necho \"" + name + " end\" >>calls.log\nexit " +
                             std::to_string(status) + "\n");
    fs::permissions(programs / name, fs::perms::owner_all);
  }
  std::string calls() const { return readAnyCase(board, "calls.log").value_or(""); }
  std::string watcherLog() const { return programs.read("watcher.log"); }
  bool answered(std::string_view kind, std::chrono::milliseconds limit) {
    std::string name(kind);
    return goneWithin(board, name + ".FLG", limit) &&
           goneWithin(board, name + ".RUN", limit);
  }
};

// The board writes QUILLBOX.DAT just before the flag, time after time: the flag is
// answered at once every time, not at a later look at the directory.
TEST_F(WatcherLogic, AFlagRightAfterAnotherFileIsAnsweredAtOnce) {
  Watcher watcher(board.path(), log, programs.path());
  std::string expected;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    board.write("QUILLBOX.DAT", "1 John Smith\tcalled\r\n");
    board.write("QBNOTICE.FLG", "notice\r\n");
    ASSERT_TRUE(answered("QBNOTICE", 1500ms));
    expected += "quillnote start\nquillnote end\n";
  }
  EXPECT_EQ(calls(), expected);
}

TEST_F(WatcherLogic, AFailingProgramIsLoggedAndItsFlagStillRemoved) {
  standIn("quillnote", "0", 3);
  Watcher watcher(board.path(), log, programs.path());
  board.write("QBNOTICE.FLG", "notice\r\n");
  ASSERT_TRUE(answered("QBNOTICE", 5000ms));
  EXPECT_EQ(calls(), "quillnote start\nquillnote end\n");
  EXPECT_NE(watcherLog().find(" quillnote ended with status 3\n"), std::string::npos)
      << watcherLog();
}

// A flag written again while its program runs (a request that timed out on the board
// and the next one) is answered by one more run, which begins after it.
TEST_F(WatcherLogic, AFlagWrittenAgainWhileItsProgramRunsIsAnsweredAgain) {
  standIn("quillbox", "0.5", 0);
  Watcher watcher(board.path(), log, programs.path());
  board.write("qbupdate.flg", "update\r\n");
  ASSERT_TRUE(thereWithin(board, "qbupdate.run", 5000ms));
  board.write("qbupdate.flg", "update\r\n");
  ASSERT_TRUE(answered("QBUPDATE", 10000ms));
  EXPECT_EQ(calls(), "quillbox start\nquillbox end\nquillbox start\nquillbox end\n");
}

// quillnote takes no lock, so that a caller's notice never waits for an update; the
// watcher answers the two kinds apart for the same reason.
TEST_F(WatcherLogic, ANoticeDoesNotWaitForAnUpdate) {
  standIn("quillbox", "3", 0);
  Watcher watcher(board.path(), log, programs.path());
  board.write("QBUPDATE.FLG", "update\r\n");
  ASSERT_TRUE(thereWithin(board, "QBUPDATE.RUN", 5000ms));
  board.write("QBNOTICE.FLG", "notice\r\n");
  ASSERT_TRUE(answered("QBNOTICE", 1500ms));
  EXPECT_TRUE(board.exists("QBUPDATE.RUN")) << calls();
  ASSERT_TRUE(answered("QBUPDATE", 10000ms));
}

// What a watcher stopped in the middle of a run left (the running name) and a flag
// written while none ran are answered when it starts.
TEST_F(WatcherLogic, WhatIsThereAtTheStartIsAnswered) {
  board.write("QBUPDATE.RUN", "update\r\n");
  board.write("QbNotice.Flg", "notice\r\n");
  Watcher watcher(board.path(), log, programs.path());
  ASSERT_TRUE(answered("QBNOTICE", 5000ms));
  ASSERT_TRUE(answered("QBUPDATE", 5000ms));
  // The two kinds run side by side: their lines may interleave.
  std::vector<std::string> made;
  std::stringstream lines(calls());
  for (std::string line; std::getline(lines, line);)
    made.push_back(line);
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"quillbox end", "quillbox start",
                                            "quillnote end", "quillnote start"}));
}

TEST(ExampleJobs, TheWatcherOfADirectoryThatDoesNotExistSaysSo) {
  ScratchDir dir;
  std::string missing = (dir / "board").string();
  RunResult run = runProgram(
      "/bin/sh", {(kSource / "examples/systemd/quillbox-watch.sh").string(), missing},
      dir.path());
  EXPECT_EQ(run.err, "quillbox-watch: " + missing + ": no such directory\n");
  EXPECT_EQ(run.status, 2);
}

// The programs alone need CMake and a compiler: no GoogleTest, no Ninja.
TEST(Build, ProgramsConfigureWithoutGoogleTestOrNinja) {
  ScratchDir build;
  RunResult configure =
      runProgram(CMAKE_BIN,
                 {"-S", kSource.string(), "-B", build.path().string(), "-G",
                  "Unix Makefiles", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"},
                 build.path());
  ASSERT_EQ(configure.status, 0) << configure.out << configure.err;
  RunResult targets = runProgram(
      CMAKE_BIN, {"--build", build.path().string(), "--target", "help"}, build.path());
  for (const std::string& program : installedPrograms())
    EXPECT_NE(targets.out.find("... " + program + "\n"), std::string::npos) << program;
  EXPECT_NE(targets.out.find("... install\n"), std::string::npos);
  EXPECT_NE(targets.out.find("... package\n"), std::string::npos);
  EXPECT_EQ(targets.out.find("_tests"), std::string::npos) << targets.out;
}

} // namespace
} // namespace qb::test
