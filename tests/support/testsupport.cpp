#include "tests/support/testsupport.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qb::test {
namespace fs = std::filesystem;

ScratchDir::ScratchDir(bool enter) {
  std::string pattern = (fs::temp_directory_path() / "quillbox-test-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (enter) {
    previous_ = fs::current_path();
    fs::current_path(path_);
    entered_ = true;
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  if (entered_)
    fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

void ScratchDir::write(std::string_view relative, std::string_view bytes) const {
  fs::path target = path_ / relative;
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ScratchDir::write(std::string_view relative, std::span<const uint8_t> bytes) const {
  write(relative,
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ScratchDir::read(std::string_view relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool ScratchDir::exists(std::string_view relative) const {
  return fs::exists(path_ / relative);
}

std::vector<std::string> ScratchDir::list(std::string_view relative) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_ / relative))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

struct Child {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  int err = -1;
};

Child startChild(const std::string& program, const std::vector<std::string>& args,
                 const fs::path& directory) {
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe))
    throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
      close(fd);
    if (chdir(directory.c_str()) != 0)
      _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  return Child{pid, inPipe[1], outPipe[0], errPipe[0]};
}

// Feeds the input and collects both outputs until the child closes them; calls
// `onOutput` after each piece of standard output.
template <typename OnOutput>
RunResult collect(Child child, std::string_view input, OnOutput onOutput) {
  signal(SIGPIPE, SIG_IGN);
  RunResult result;
  size_t written = 0;
  if (input.empty()) {
    close(child.in);
    child.in = -1;
  }
  while (child.out >= 0 || child.err >= 0) {
    std::vector<pollfd> fds;
    if (child.out >= 0)
      fds.push_back({child.out, POLLIN, 0});
    if (child.err >= 0)
      fds.push_back({child.err, POLLIN, 0});
    if (child.in >= 0)
      fds.push_back({child.in, POLLOUT, 0});
    if (poll(fds.data(), fds.size(), 10000) <= 0)
      break;
    for (const pollfd& p : fds) {
      if (!p.revents)
        continue;
      if (p.fd == child.in) {
        ssize_t n = ::write(child.in, input.data() + written, input.size() - written);
        if (n > 0)
          written += static_cast<size_t>(n);
        if (n <= 0 || written == input.size()) {
          close(child.in);
          child.in = -1;
        }
        continue;
      }
      char buffer[4096];
      ssize_t n = ::read(p.fd, buffer, sizeof buffer);
      bool isOut = p.fd == child.out;
      if (n <= 0) {
        close(p.fd);
        (isOut ? child.out : child.err) = -1;
        continue;
      }
      (isOut ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      if (isOut)
        onOutput(result.out);
    }
  }
  if (child.in >= 0)
    close(child.in);
  int status = 0;
  waitpid(child.pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

} // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const fs::path& directory, std::string_view input) {
  return collect(startChild(program, args, directory), input, [](const std::string&) {});
}

void interruptWhenAFileGrowsPast(uint64_t bytes) {
  struct sigaction action {};
  action.sa_handler = [](int) { raise(SIGINT); };
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
  rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  setrlimit(RLIMIT_FSIZE, &limit);
}

RunResult runAndInterrupt(const std::string& program,
                          const std::vector<std::string>& args, const fs::path& directory,
                          std::string_view marker) {
  Child child = startChild(program, args, directory);
  bool sent = false;
  if (marker.empty()) {
    kill(child.pid, SIGINT);
    sent = true;
  }
  pid_t pid = child.pid;
  return collect(child, {}, [&](const std::string& out) {
    if (!sent && out.find(marker) != std::string::npos) {
      kill(pid, SIGINT);
      sent = true;
    }
  });
}

std::string fileErrorLine(std::string_view program, const ScratchDir& dir,
                          std::string_view boardName, std::string_view relative,
                          std::string_view reason) {
  std::string where = (fs::canonical(dir.path()) / relative).string();
  return std::string(program) + ": " + std::string(boardName) + " (" + where +
         "): " + std::string(reason) + "\n";
}

bool makeLinkOwnedBy(const fs::path& target, const fs::path& link, uint32_t uid) {
  return symlink(target.c_str(), link.c_str()) == 0 &&
         lchown(link.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(uid)) == 0;
}

bool giveDirectoryTo(const fs::path& dir, uint32_t uid) {
  std::error_code ignored;
  fs::create_directories(dir, ignored);
  return lchown(dir.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(uid)) == 0;
}

std::string strangerLinkReason(uint32_t uid, bool drive) {
  std::string owner = "uid " + std::to_string(uid);
  if (const passwd* entry = getpwuid(static_cast<uid_t>(uid)))
    owner = std::string(entry->pw_name) + " (" + owner + ")";
  return std::string(drive ? "a drive link on its way" : "a symbolic link") +
         " owned by " + owner + ", neither this user nor the directory's owner";
}

std::string findOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + std::string(name);
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

std::string asString(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> asBytes(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace qb::test
