#include "tests/install/installboard.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "records/names.h"
#include "tests/quillbox/runboard.h"

namespace qb::test {

std::vector<std::string> installedPrograms() {
  std::vector<std::string> programs;
  std::stringstream list(QUILLBOX_PROGRAMS);
  for (std::string name; std::getline(list, name, ',');)
    programs.push_back(name);
  return programs;
}

void writeMailBoard(const ScratchDir& dir) {
  writeSmallBoard(dir, "areas 1,2,3,4\r\nusers USERS.BBS\r\nformat 1\r\n");
  writeMessage(dir, "MSGS/1/1.MSG", makeHeader("Sysop", "John Smith"));
}

void logOnJohn(const ScratchDir& dir) {
  dir.write("QUILLBOX.DAT", "1 JOHN SMITH\tcalled at 20:15\r\n");
}

std::string johnsNotice() {
  return "You have mail waiting : \r\n"
         "   Msg Area 1: 1\r\n"
         "NOTE: Received messages not included.....\r\n";
}

Watcher::Watcher(const std::filesystem::path& board, const std::filesystem::path& log,
                 const std::filesystem::path& programsFirst) {
  namespace fs = std::filesystem;
  const char* inherited = std::getenv("PATH");
  std::string path = fs::path(QUILLBOX_BIN).parent_path().string() + ":" +
                     fs::path(QUILLNOTE_BIN).parent_path().string() + ":" +
                     (inherited ? inherited : "/usr/bin:/bin");
  if (!programsFirst.empty())
    path = programsFirst.string() + ":" + path;
  std::string script =
      (fs::path(SOURCE_DIR) / "examples/systemd/quillbox-watch.sh").string();
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    setenv("PATH", path.c_str(), 1);
    if (!freopen("/dev/null", "w", stdout) || !freopen(log.c_str(), "a", stderr))
      _exit(126);
    execl("/bin/sh", "sh", script.c_str(), board.c_str(), nullptr);
    _exit(127);
  }
  setpgid(pid_, pid_);
}

int Watcher::stop() {
  if (pid_ < 0)
    return -1;
  kill(-pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Watcher::~Watcher() {
  stop();
}

namespace {

template <typename Done> bool within(std::chrono::milliseconds limit, Done done) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool present(const ScratchDir& dir, std::string_view name) {
  for (const std::string& entry : dir.list())
    if (foldName(entry) == foldName(name))
      return true;
  return false;
}

} // namespace

bool goneWithin(const ScratchDir& dir, std::string_view name,
                std::chrono::milliseconds limit) {
  return within(limit, [&] { return !present(dir, name); });
}

bool thereWithin(const ScratchDir& dir, std::string_view name,
                 std::chrono::milliseconds limit) {
  return within(limit, [&] { return present(dir, name); });
}

} // namespace qb::test
