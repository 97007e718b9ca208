#include "platform/interrupt.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace qb {
namespace {

// The handlers may run at any instruction of the command, so everything they touch is
// set up beforehand in plain static storage, and they call only write, unlink,
// tcsetattr, raise and _exit.
char gMessage[512];
size_t gMessageLength = 0;
int gStatus = 1;
std::atomic<int> gHeldFd{-1};
const char* gHeldBytes = nullptr;
const std::atomic<size_t>* gHeldLength = nullptr;
struct termios gTerminal;
volatile sig_atomic_t gTerminalFd = -1;
char gScreenReset[32];
size_t gScreenResetLength = 0;
volatile sig_atomic_t gScreenFd = -1;

// The temporary files of the run. A slot is written only while the ending signals are
// blocked, so a handler never sees a name half copied; `used` says whether it holds one.
constexpr int kSlots = 16;
struct Slot {
  char path[4096];
  volatile sig_atomic_t used;
};
Slot gSlots[kSlots];

constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals)
    sigaddset(&set, signal);
  return set;
}

// Unchecked: the handler has no one left to tell, and a temporary that outlives it is
// removed by the next run.
void removeTemporaries() {
  for (Slot& slot : gSlots)
    if (slot.used)
      unlink(slot.path);
}

// Unchecked, as every console write: the run is ending whatever the terminal takes.
void writeFully(int fd, const char* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(fd, bytes + done, length - done);
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
}

void restoreTerminal() {
  if (gTerminalFd >= 0)
    tcsetattr(gTerminalFd, TCSANOW, &gTerminal);
  if (gScreenFd >= 0)
    writeFully(gScreenFd, gScreenReset, gScreenResetLength);
}

void onInterrupt(int) {
  restoreTerminal();
  if (int fd = gHeldFd.load(); fd >= 0)
    writeFully(fd, gHeldBytes, gHeldLength->load());
  writeFully(STDOUT_FILENO, gMessage, gMessageLength);
  removeTemporaries();
  _exit(gStatus);
}

void onEndingSignal(int signal) {
  restoreTerminal();
  removeTemporaries();
  // The action was reset to the default on entry: the signal raised again ends the
  // process as it would have without this handler, once the handler returns.
  raise(signal);
}

void install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  // No other ending signal may cut into a handler that is removing the files.
  action.sa_mask = endingSignals();
  sigaction(signal, &action, nullptr);
}

// Installs the ending handler unless the signal is being ignored: a run started with
// SIGHUP ignored (nohup) keeps it ignored.
void installUnlessIgnored(int signal) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
    return;
  install(signal, onEndingSignal, SA_RESETHAND);
}

} // namespace

void installInterruptHandler(std::string_view message, int status) {
  gMessageLength = std::min(message.size(), sizeof gMessage);
  std::memcpy(gMessage, message.data(), gMessageLength);
  gStatus = status;
  install(SIGINT, onInterrupt, 0);
  // Ctrl-\ is the nearest a Linux terminal has to Ctrl-Break.
  install(SIGQUIT, onInterrupt, 0);
  installUnlessIgnored(SIGTERM);
  installUnlessIgnored(SIGHUP);
}

void removeTemporariesOnEndingSignals() {
  for (int signal : kEndingSignals)
    installUnlessIgnored(signal);
}

TemporaryName::TemporaryName(const char* hostPath) {
  size_t length = std::strlen(hostPath);
  if (length >= sizeof gSlots[0].path)
    return;
  SignalFence fence;
  for (int i = 0; i < kSlots; ++i) {
    if (gSlots[i].used)
      continue;
    std::memcpy(gSlots[i].path, hostPath, length + 1);
    gSlots[i].used = 1;
    slot_ = i;
    return;
  }
}

TemporaryName::TemporaryName(TemporaryName&& other) noexcept : slot_(other.slot_) {
  other.slot_ = -1;
}

TemporaryName::~TemporaryName() {
  forget();
}

void TemporaryName::forget() {
  if (slot_ < 0)
    return;
  SignalFence fence;
  gSlots[slot_].used = 0;
  slot_ = -1;
}

SignalFence::SignalFence() {
  static_assert(sizeof(sigset_t) <= sizeof saved_);
  sigset_t block = endingSignals();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &block, &old);
  std::memcpy(saved_, &old, sizeof old);
}

SignalFence::~SignalFence() {
  sigset_t old;
  std::memcpy(&old, saved_, sizeof old);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void setInterruptHeldOutput(int fd, const char* bytes,
                            const std::atomic<size_t>* length) {
  gHeldFd = -1;
  gHeldBytes = bytes;
  gHeldLength = length;
  gHeldFd = fd;
}

void setInterruptTerminal(int fd, const void* termiosBytes, unsigned size) {
  gTerminalFd = -1;
  if (fd < 0 || size != sizeof gTerminal)
    return;
  std::memcpy(&gTerminal, termiosBytes, sizeof gTerminal);
  gTerminalFd = fd;
}

void setInterruptScreenReset(int fd, std::string_view bytes) {
  gScreenFd = -1;
  if (fd < 0 || bytes.size() > sizeof gScreenReset)
    return;
  std::memcpy(gScreenReset, bytes.data(), bytes.size());
  gScreenResetLength = bytes.size();
  gScreenFd = fd;
}

void ignoreFileSizeLimitSignal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

void restoreTerminalOnEndingSignals() {
  // SIGABRT too: an exception that nothing catches ends the program by abort(), and
  // the stack is not unwound for the raw mode's owner to put the settings back.
  for (int signal : {SIGTERM, SIGHUP, SIGABRT})
    installUnlessIgnored(signal);
}

} // namespace qb
