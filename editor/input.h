// Key reads of the editor: without echo, or with the console's echo. While a read
// waits, a change of the window's size is answered by drawing the screen again.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

struct Console;
struct Keyboard;
struct TerminalSize;

// One key byte, read without echo. Whatever the editor wrote is on the screen before
// it waits. Once the input has ended every read gives ESC, so any prompt cancels and
// nothing half-typed takes effect.
uint8_t readKey(Console& console, Keyboard& keyboard);
// One key byte shown as the console's own echo would show it.
uint8_t readKeyEchoed(Console& console, Keyboard& keyboard);
// Writes a key back to the screen. On a terminal the control bytes that it would take
// as commands rather than show are left out.
void echoKey(Console& console, uint8_t key);

// A whole key press: a cursor or function key's second byte is read with its 0x00,
// so that one press is one key.
struct KeyPress {
  uint8_t byte = 0;      // the key, or the second byte of a two-byte key
  bool extended = false; // a cursor or function key
  bool is(uint8_t key) const { return !extended && byte == key; }
};
KeyPress readKeyPress(Console& console, Keyboard& keyboard);

// Whether a window holds the editor's 80 x 25 screen.
bool screenFits(const TerminalSize& size);
// Says what the editor needs and what the window has.
std::string screenSizeText(const TerminalSize& size);

// The window has changed size: the screen the console keeps is drawn again whole. A
// window smaller than 80 x 25 gets a plain note instead, until a later change makes
// it large enough; keys typed meanwhile are dropped.
void answerResize(Console& console, Keyboard& keyboard);

} // namespace qb
