// A whole editor session over scripted keys, for the editor's unit tests.
#pragma once

#include <string>
#include <string_view>

#include "editor/editor.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "tests/editor/screenmodel.h"

namespace qb::test {

struct Session {
  std::string out;    // every byte the editor wrote
  ScreenModel screen; // the screen as it stood just before the closing clear
};

inline Session runSession(std::string_view keys) {
  Console console = memoryConsole();
  BoardFiles files;
  Keyboard keyboard = scriptKeyboard(keys);
  runEditorWith(console, files, keyboard);
  std::string shown = console.captured.substr(0, console.captured.rfind("\x1b[2J"));
  return {console.captured, renderScreen(shown)};
}

} // namespace qb::test
