#include "platform/terminal.h"

#include <cstring>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/interrupt.h"

namespace qb {
namespace {

static_assert(sizeof(termios) <= 256, "saved terminal settings do not fit");

termios savedSettings(const std::array<unsigned char, 256>& bytes) {
  termios settings{};
  std::memcpy(&settings, bytes.data(), sizeof settings);
  return settings;
}

} // namespace

bool isTerminal(int fd) {
  return isatty(fd) == 1;
}

std::optional<TerminalSize> terminalSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return std::nullopt;
  return TerminalSize{size.ws_row, size.ws_col};
}

std::optional<RawTerminal> RawTerminal::enter(int fd) {
  termios old{};
  if (!isTerminal(fd) || tcgetattr(fd, &old) != 0)
    return std::nullopt;
  termios raw = old;
  // No line editing and no echo: the editor reads and echoes every key itself. ISIG
  // stays, so Ctrl-C is still the interrupt; Ctrl-Z would stop the program with the
  // terminal left raw, so it is switched off.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  RawTerminal terminal;
  terminal.fd_ = fd;
  std::memcpy(terminal.saved_.data(), &old, sizeof old);
  if (old.c_cc[VERASE] != _POSIX_VDISABLE)
    terminal.erase_ = old.c_cc[VERASE];
  // The handlers must know the old settings before the new ones are in force.
  setInterruptTerminal(fd, &old, sizeof old);
  restoreTerminalOnEndingSignals();
  if (tcsetattr(fd, TCSADRAIN, &raw) != 0) {
    setInterruptTerminal(-1, nullptr, 0);
    terminal.fd_ = -1;
    return std::nullopt;
  }
  return terminal;
}

RawTerminal::RawTerminal(RawTerminal&& other) noexcept
    : fd_(other.fd_), saved_(other.saved_), erase_(other.erase_) {
  other.fd_ = -1;
}

RawTerminal& RawTerminal::operator=(RawTerminal&& other) noexcept {
  if (this != &other) {
    restore();
    fd_ = other.fd_;
    saved_ = other.saved_;
    erase_ = other.erase_;
    other.fd_ = -1;
  }
  return *this;
}

RawTerminal::~RawTerminal() {
  restore();
}

void RawTerminal::restore() {
  if (fd_ < 0)
    return;
  termios old = savedSettings(saved_);
  tcsetattr(fd_, TCSADRAIN, &old);
  setInterruptTerminal(-1, nullptr, 0);
  fd_ = -1;
}

} // namespace qb
