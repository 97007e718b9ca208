#include "quillbox/commands.h"

#include <memory>
#include <optional>

#include "common/fatal.h"
#include "common/names.h"
#include "common/text.h"
#include "editor/editor.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/terminal.h"
#include "quillbox/areatable.h"
#include "quillbox/configuration.h"
#include "quillbox/scan.h"
#include "quillbox/state.h"

namespace qb {
namespace {

constexpr std::string_view kUsage =
    "\tUsage :-    QUILLBOX <command> \n"
    "\tCommands:-  Compile, Update and Editor\n"
    "\n"
    "Quillbox is shareware. If it serves your board, please send a contribution\n"
    "to the Quillbox authors: the section \"Contributions\" of README.md says where.\n";

} // namespace

bool isCommandWord(std::string_view word, std::string_view command) {
  return compareNames(word, command) == 0;
}

int runQuillbox(Console& console, const std::vector<std::string_view>& args) {
  // The editor has the terminal's alternate screen from the banner on, so that the
  // shell's screen comes back as it was, however the run ends.
  std::optional<AlternateScreen> screen;
  if (!args.empty() && isCommandWord(args.front(), "editor"))
    screen = AlternateScreen::enter(console);
  write(console, std::string(clearScreenText(console)) + "\n");
  write(console, kBanner);
  if (args.empty()) {
    write(console, kUsage);
    return 0;
  }
  installInterruptHandler(kInterruptText, 1);
  std::string_view word = args.front();
  // The state is large (the user index, the mail base): keep it off the stack.
  auto state = std::make_unique<QuillboxState>(console);
  bool matched = false;
  if (isCommandWord(word, "compile")) {
    runCompile(*state);
    matched = true;
  }
  if (isCommandWord(word, "update")) {
    runUpdate(*state);
    matched = true;
  }
  if (isCommandWord(word, "editor")) {
    runEditor(console, state->files, screen ? &*screen : nullptr);
    matched = true;
  }
  if (!matched)
    write(console,
          formatText("I don't understand %.*s.. Type \"QUILLBOX <cr>\" for options.",
                     static_cast<int>(word.size()), word.data()));
  return 0;
}

void runCompile(QuillboxState& state) {
  withStorage("\nMemory allocation error 1001!  ABort!\n", [&] {
    makeEmptyUserBase(state);
    state.base.general.entries.reserve(1);
  });
  compileConfiguration(state);
  buildUserIndex(state);
  write(state.console, "\n");
  loadAreaTable(state);
  scanAreas(state);
  saveUserBase(state, false, true);
  writeControlFile(state.console, state.files, state.control);
}

void runUpdate(QuillboxState& state) {
  readControlFile(state.files, state.control, state.mailSys);
  loadUserBase(state);
  bool changed = scanAreas(state);
  saveUserBase(state, true, changed);
  if (changed)
    writeControlFile(state.console, state.files, state.control);
}

} // namespace qb
