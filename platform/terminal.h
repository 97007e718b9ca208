// The terminal behind standard input and output: its size and its changes, its raw
// keyboard mode and its alternate screen. Each of them fails with the error value
// (platform/error.h), ENOTTY for what is no terminal; the editor then goes on without
// it (a pipe has no window to fit, no keyboard mode and no second screen). What they
// write to the console is unchecked, as every console write is.
#pragma once

#include <array>
#include <cstdint>

#include "platform/descriptor.h"
#include "platform/error.h"

namespace qb {

struct Console;

bool isTerminal(int fd);

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};
// The window size of a terminal; fails when it cannot be told (EINVAL for a terminal
// that gives no size).
Result<TerminalSize> terminalSize(int fd);

// The keyboard of a terminal in raw mode for as long as this lives: keys arrive one at
// a time, unechoed and untranslated, while Ctrl-C still raises the interrupt. The old
// settings come back when it ends, and the interrupt handler knows them so that Ctrl-C
// puts them back too.
class RawTerminal {
public:
  // Fails when `fd` is no terminal or its settings cannot be changed.
  static Result<RawTerminal> enter(int fd);

  RawTerminal(RawTerminal&& other) noexcept;
  RawTerminal& operator=(RawTerminal&& other) noexcept;
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
  ~RawTerminal();

  // Puts the saved settings back now; later calls do nothing.
  void restore();
  // The terminal's erase character, which the keyboard takes for backspace.
  uint8_t eraseByte() const { return erase_; }

private:
  RawTerminal() = default;
  static constexpr size_t kSavedSize = 256; // room for the system's saved settings
  int fd_ = -1;
  std::array<unsigned char, kSavedSize> saved_{};
  uint8_t erase_ = 0x7F;
};

// The terminal's alternate screen for as long as this lives: the program draws on a
// screen of its own, and the shell's screen comes back as it was when it leaves, also
// on a fatal end (by the unwinding), on Ctrl-C and on an ending signal (by their
// handlers).
class AlternateScreen {
public:
  // Fails when the console is no terminal.
  static Result<AlternateScreen> enter(Console& console);

  AlternateScreen(AlternateScreen&& other) noexcept;
  AlternateScreen& operator=(AlternateScreen&& other) noexcept;
  AlternateScreen(const AlternateScreen&) = delete;
  AlternateScreen& operator=(const AlternateScreen&) = delete;
  ~AlternateScreen();

  // Gives the shell's screen back now; later calls do nothing.
  void leave();

private:
  AlternateScreen() = default;
  Console* console_ = nullptr;
};

// Notices each change of the window's size while it lives: `fd` then becomes
// readable, and stays so until it is drained. One at a time.
class ResizeWatch {
public:
  // Fails while another watch lives (EBUSY), and when the system gives no pipe or
  // signal handler for it.
  static Result<ResizeWatch> start();

  ResizeWatch(ResizeWatch&& other) noexcept = default;
  ResizeWatch& operator=(ResizeWatch&& other) noexcept;
  ResizeWatch(const ResizeWatch&) = delete;
  ResizeWatch& operator=(const ResizeWatch&) = delete;
  ~ResizeWatch();

  int fd() const { return readEnd_.fd; }

private:
  ResizeWatch() = default;
  void stop();
  Descriptor readEnd_;
  Descriptor writeEnd_;
};

// Reads whatever has made a watch descriptor readable, so that it waits again.
void drainResizes(int fd);

} // namespace qb
