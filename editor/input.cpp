#include "editor/input.h"

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "records/text.h"

namespace qb {
namespace {

constexpr int kMinimumRows = 25;
constexpr int kMinimumColumns = 80;

} // namespace

uint8_t readKey(Console& console, Keyboard& keyboard) {
  flush(console);
  while (!waitForKey(keyboard))
    answerResize(console, keyboard);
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
  if (console.terminal && (!shownByTerminal || key == 0x7F))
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

bool screenFits(const TerminalSize& size) {
  return size.rows >= kMinimumRows && size.columns >= kMinimumColumns;
}

std::string screenSizeText(const TerminalSize& size) {
  return formatText("The editor needs a screen of at least %d columns and %d rows; this "
                    "one has %d columns and %d rows.",
                    kMinimumColumns, kMinimumRows, size.columns, size.rows);
}

void answerResize(Console& console, Keyboard& keyboard) {
  for (;;) {
    Result<TerminalSize> size = terminalSize(console.fd);
    if (!size || screenFits(*size)) {
      redrawScreen(console);
      return;
    }
    // Short lines, so that even a narrow window shows them whole.
    writeTransient(console,
                   formatText("\x1b[0m\x1b[2J\x1b[HQuillbox editor: this window is "
                              "%d x %d.\r\nMake it at least %d x %d to go on.",
                              size->columns, size->rows, kMinimumColumns, kMinimumRows));
    flush(console);
    while (waitForKey(keyboard))
      if (!readKeyByte(keyboard))
        return; // the input has ended: the caller's read tells so
  }
}

} // namespace qb
