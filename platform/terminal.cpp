#include "platform/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/interrupt.h"

namespace qb {
namespace {

constexpr std::string_view kEnterAlternate = "\x1b[?1049h";
constexpr std::string_view kLeaveAlternate = "\x1b[?1049l";

// The write end of the running watch's pipe, for the handler; -1 without one.
volatile sig_atomic_t gResizeWriteFd = -1;
struct sigaction gPreviousResizeAction {};

void onResize(int) {
  int saved = errno;
  char byte = 1;
  // A full pipe already tells of a change; the byte is not needed then.
  [[maybe_unused]] ssize_t n = ::write(gResizeWriteFd, &byte, 1);
  errno = saved;
}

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

Result<TerminalSize> terminalSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0)
    return lastError();
  if (size.ws_col == 0 || size.ws_row == 0)
    return errorOf(std::errc::invalid_argument, {});
  return TerminalSize{size.ws_row, size.ws_col};
}

Result<RawTerminal> RawTerminal::enter(int fd) {
  termios old{};
  if (!isTerminal(fd))
    return errorOf(std::errc::inappropriate_io_control_operation, {});
  if (tcgetattr(fd, &old) != 0)
    return lastError();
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
    Error error = lastError();
    setInterruptTerminal(-1, nullptr, 0);
    terminal.fd_ = -1;
    return error;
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

Result<AlternateScreen> AlternateScreen::enter(Console& console) {
  if (!console.terminal || console.sink != ConsoleSink::descriptor)
    return errorOf(std::errc::inappropriate_io_control_operation, {});
  flush(console);
  // The handlers must know how to leave before the screen is entered.
  setInterruptScreenReset(console.fd, kLeaveAlternate);
  restoreTerminalOnEndingSignals();
  writeAll(console.fd, kEnterAlternate);
  AlternateScreen screen;
  screen.console_ = &console;
  return screen;
}

AlternateScreen::AlternateScreen(AlternateScreen&& other) noexcept
    : console_(other.console_) {
  other.console_ = nullptr;
}

AlternateScreen& AlternateScreen::operator=(AlternateScreen&& other) noexcept {
  if (this != &other) {
    leave();
    console_ = other.console_;
    other.console_ = nullptr;
  }
  return *this;
}

AlternateScreen::~AlternateScreen() {
  leave();
}

void AlternateScreen::leave() {
  if (!console_)
    return;
  flush(*console_);
  writeAll(console_->fd, kLeaveAlternate);
  setInterruptScreenReset(-1, {});
  console_ = nullptr;
}

Result<ResizeWatch> ResizeWatch::start() {
  if (gResizeWriteFd >= 0)
    return errorOf(std::errc::device_or_resource_busy, {});
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    return lastError();
  ResizeWatch watch;
  watch.readEnd_ = Descriptor(ends[0]);
  watch.writeEnd_ = Descriptor(ends[1]);
  gResizeWriteFd = ends[1];
  struct sigaction action {};
  action.sa_handler = onResize;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGWINCH, &action, &gPreviousResizeAction) != 0) {
    Error error = lastError();
    gResizeWriteFd = -1;
    return error;
  }
  return watch;
}

ResizeWatch& ResizeWatch::operator=(ResizeWatch&& other) noexcept {
  if (this != &other) {
    stop();
    readEnd_ = std::move(other.readEnd_);
    writeEnd_ = std::move(other.writeEnd_);
  }
  return *this;
}

ResizeWatch::~ResizeWatch() {
  stop();
}

void ResizeWatch::stop() {
  if (writeEnd_.fd < 0)
    return;
  sigaction(SIGWINCH, &gPreviousResizeAction, nullptr);
  gResizeWriteFd = -1;
  readEnd_.reset();
  writeEnd_.reset();
}

void drainResizes(int fd) {
  char buffer[64];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}

} // namespace qb
