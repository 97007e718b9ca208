// What ships beside the programs: the man pages, the example jobs of the set-up guide,
// and a build of the programs alone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "tests/install/installboard.h"
#include "tests/quillbox/runboard.h"

namespace qb::test {
namespace {
namespace fs = std::filesystem;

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

// The watcher of the set-up guide, started as a sysop would, with the programs on the
// PATH. It stops with the test.
class Watcher {
public:
  explicit Watcher(const ScratchDir& board) {
    const char* inherited = std::getenv("PATH");
    std::string path = fs::path(QUILLBOX_BIN).parent_path().string() + ":" +
                       fs::path(QUILLNOTE_BIN).parent_path().string() + ":" +
                       (inherited ? inherited : "/usr/bin:/bin");
    std::string script = (kSource / "examples/systemd/quillbox-watch.sh").string();
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      setenv("PATH", path.c_str(), 1);
      if (!freopen("/dev/null", "w", stdout))
        _exit(126);
      execl("/bin/sh", "sh", script.c_str(), board.path().c_str(), nullptr);
      _exit(127);
    }
    setpgid(pid_, pid_);
  }
  ~Watcher() {
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

private:
  pid_t pid_ = -1;
};

bool goneWithin(const ScratchDir& dir, std::string_view name,
                std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (dir.exists(name)) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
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
  Watcher watcher(board);
  ASSERT_TRUE(goneWithin(board, "qbnotice.flg", std::chrono::seconds(20)));
  EXPECT_EQ(readAnyCase(board, "QUILLBOX.BBS"), johnsNotice());
  EXPECT_TRUE(readAnyCase(board, "QUILLBOX.DAT"));

  board.write("QBUPDATE.FLG", "update\r\n");
  ASSERT_TRUE(goneWithin(board, "QBUPDATE.FLG", std::chrono::seconds(20)));
  EXPECT_FALSE(readAnyCase(board, "QUILLBOX.DAT")); // the update took it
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
