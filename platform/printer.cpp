#include "platform/printer.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qb {
namespace {

// A pipe end that closes itself.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int value) : fd(value) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  void reset() {
    if (fd >= 0)
      ::close(fd);
    fd = -1;
  }
};

// A spooler that stops reading early must not end the editor with SIGPIPE.
struct IgnoreBrokenPipe {
  struct sigaction previous {};
  IgnoreBrokenPipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);
  }
  ~IgnoreBrokenPipe() { sigaction(SIGPIPE, &previous, nullptr); }
  IgnoreBrokenPipe(const IgnoreBrokenPipe&) = delete;
  IgnoreBrokenPipe& operator=(const IgnoreBrokenPipe&) = delete;
};

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};

// The spooler starts as any program should: every signal at its default action and
// none blocked, whatever the editor ignores or holds back (a broken pipe ignored
// would hide from the spooler that its own reader went away).
struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() {
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool waitForSuccess(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool printRaw(std::string_view bytes) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0)
    return false;
  Descriptor readEnd(ends[0]);
  Descriptor writeEnd(ends[1]);
  SpawnActions spawn;
  // The spooler reads the pipe; whatever it says would land on the editor's screen.
  posix_spawn_file_actions_adddup2(&spawn.actions, readEnd.fd, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&spawn.actions, STDOUT_FILENO, "/dev/null", O_WRONLY,
                                   0);
  posix_spawn_file_actions_addopen(&spawn.actions, STDERR_FILENO, "/dev/null", O_WRONLY,
                                   0);
  char lp[] = "lp";
  char quiet[] = "-s";
  char option[] = "-o";
  char raw[] = "raw";
  char* argv[] = {lp, quiet, option, raw, nullptr};
  SpawnAttributes attributes;
  pid_t pid = -1;
  if (posix_spawnp(&pid, lp, &spawn.actions, &attributes.attributes, argv, environ) != 0)
    return false;
  readEnd.reset();
  bool written;
  {
    IgnoreBrokenPipe guard;
    written = writeAll(writeEnd.fd, bytes);
    writeEnd.reset();
  }
  bool ended = waitForSuccess(pid);
  return written && ended;
}

} // namespace qb
