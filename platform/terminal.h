// The terminal behind standard input and output: its size and its raw keyboard mode.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace qb {

bool isTerminal(int fd);

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};
// The window size of a terminal, or nothing when it cannot be told.
std::optional<TerminalSize> terminalSize(int fd);

// The keyboard of a terminal in raw mode for as long as this lives: keys arrive one at
// a time, unechoed and untranslated, while Ctrl-C still raises the interrupt. The old
// settings come back when it ends, and the interrupt handler knows them so that Ctrl-C
// puts them back too.
class RawTerminal {
public:
  // Empty when `fd` is no terminal or its settings cannot be changed.
  static std::optional<RawTerminal> enter(int fd);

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

} // namespace qb
