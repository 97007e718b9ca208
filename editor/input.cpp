#include "editor/input.h"

#include "platform/console.h"
#include "platform/keys.h"

namespace qb {

uint8_t readKey(Console& console, Keyboard& keyboard) {
  flush(console);
  return readKeyByte(keyboard).value_or(kKeyEscape);
}

uint8_t readKeyEchoed(Console& console, Keyboard& keyboard) {
  uint8_t key = readKey(console, keyboard);
  if (!keyboard.ended)
    echoKey(console, key);
  return key;
}

void echoKey(Console& console, uint8_t key) {
  bool shownByTerminal = key >= 0x20 || key == 0x07 || key == kKeyBackspace;
  if (console.immediate && (!shownByTerminal || key == 0x7F))
    return;
  char byte = static_cast<char>(key);
  write(console, std::string_view(&byte, 1));
}

KeyPress readKeyPress(Console& console, Keyboard& keyboard) {
  uint8_t key = readKey(console, keyboard);
  if (key != kKeyExtended || keyboard.ended)
    return KeyPress{key, false};
  return KeyPress{readKey(console, keyboard), true};
}

} // namespace qb
