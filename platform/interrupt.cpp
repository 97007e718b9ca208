#include "platform/interrupt.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace qb {
namespace {

// The handler may run at any instruction of the command, so everything it touches is
// set up beforehand in plain static storage and it calls only write, unlink,
// tcsetattr and _exit.
char gMessage[512];
size_t gMessageLength = 0;
int gStatus = 1;
char gTempPath[4096];
volatile sig_atomic_t gHaveTempPath = 0;
struct termios gTerminal;
volatile sig_atomic_t gTerminalFd = -1;
char gScreenReset[32];
size_t gScreenResetLength = 0;
volatile sig_atomic_t gScreenFd = -1;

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
  writeFully(STDOUT_FILENO, gMessage, gMessageLength);
  if (gHaveTempPath)
    unlink(gTempPath);
  _exit(gStatus);
}

void onEndingSignal(int signal) {
  restoreTerminal();
  // The action was reset to the default on entry: the signal raised again ends the
  // process as it would have without this handler.
  raise(signal);
}

} // namespace

void installInterruptHandler(std::string_view message, int status) {
  gMessageLength = std::min(message.size(), sizeof gMessage);
  std::memcpy(gMessage, message.data(), gMessageLength);
  gStatus = status;
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  // Ctrl-\ is the nearest a Linux terminal has to Ctrl-Break.
  sigaction(SIGQUIT, &action, nullptr);
}

void setInterruptTempFile(const char* hostPath) {
  gHaveTempPath = 0;
  if (!hostPath)
    return;
  size_t length = std::strlen(hostPath);
  if (length >= sizeof gTempPath)
    return;
  std::memcpy(gTempPath, hostPath, length + 1);
  gHaveTempPath = 1;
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

void restoreTerminalOnEndingSignals() {
  // SIGABRT too: an exception that nothing catches ends the program by abort(), and
  // the stack is not unwound for the raw mode's owner to put the settings back.
  for (int signal : {SIGTERM, SIGHUP, SIGPIPE, SIGABRT}) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

} // namespace qb
