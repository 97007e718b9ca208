#include "platform/printer.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/descriptor.h"

extern char** environ;

namespace qb {
namespace {

constexpr size_t kSaidLimit = 4096;
constexpr char kSpooler[] = "lp"; // the command, and the path its failures name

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

// Whether the spooler ended without failure; fails when its end cannot be learnt.
Result<bool> waitForSuccess(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return lastError(kSpooler);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The start of what the spooler wrote into its error file.
std::string readSaid(int fd) {
  std::string said(kSaidLimit, '\0');
  if (lseek(fd, 0, SEEK_SET) != 0)
    return "";
  size_t got = 0;
  while (got < said.size()) {
    ssize_t n = ::read(fd, said.data() + got, said.size() - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<size_t>(n);
  }
  said.resize(got);
  return said;
}

} // namespace

PrintOutcome printRaw(std::string_view bytes) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0)
    return PrintFailure{lastError(), {}};
  Descriptor readEnd(ends[0]);
  Descriptor writeEnd(ends[1]);
  // The spooler's error stream goes to a file of its own rather than a pipe, so that
  // it can say as much as it likes while the job is still being written.
  Descriptor said(memfd_create("lp-error", MFD_CLOEXEC));
  SpawnActions spawn;
  // The spooler reads the pipe; whatever it says would land on the editor's screen.
  posix_spawn_file_actions_adddup2(&spawn.actions, readEnd.fd, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&spawn.actions, STDOUT_FILENO, "/dev/null", O_WRONLY,
                                   0);
  if (said.fd >= 0)
    posix_spawn_file_actions_adddup2(&spawn.actions, said.fd, STDERR_FILENO);
  else
    posix_spawn_file_actions_addopen(&spawn.actions, STDERR_FILENO, "/dev/null", O_WRONLY,
                                     0);
  char lp[] = "lp"; // kSpooler, as the writable text that argv takes
  char quiet[] = "-s";
  char option[] = "-o";
  char raw[] = "raw";
  char* argv[] = {lp, quiet, option, raw, nullptr};
  SpawnAttributes attributes;
  pid_t pid = -1;
  if (int failed =
          posix_spawnp(&pid, lp, &spawn.actions, &attributes.attributes, argv, environ);
      failed != 0)
    return PrintFailure{Error{failed, Refusal::none, kSpooler}, {}};
  readEnd.reset();
  std::optional<Error> unwritten;
  {
    IgnoreBrokenPipe guard;
    // A pipe takes some of every write or fails with a reason: errno tells it.
    if (!writeAll(writeEnd.fd, bytes))
      unwritten = lastError(kSpooler);
    writeEnd.reset();
  }
  Result<bool> ended = waitForSuccess(pid);
  if (!unwritten && ended == true)
    return {};
  PrintFailure failure{unwritten, {}};
  if (!failure.error && !ended)
    failure.error = ended.error();
  if (said.fd >= 0)
    failure.spoolerSaid = readSaid(said.fd);
  return failure;
}

} // namespace qb
