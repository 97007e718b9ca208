#include "quillbox/commands.h"

#include <memory>
#include <optional>

#include "board/areascanfile.h"
#include "board/boardlock.h"
#include "board/diagnostics.h"
#include "board/statefiles.h"
#include "editor/editor.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/terminal.h"
#include "quillbox/areatable.h"
#include "quillbox/configuration.h"
#include "quillbox/drives.h"
#include "quillbox/namecheck.h"
#include "quillbox/scan.h"
#include "quillbox/state.h"
#include "quillbox/usermailbase.h"
#include "records/fatal.h"
#include "records/names.h"
#include "records/text.h"
#include "records/version.h"

namespace qb {
namespace {

constexpr std::string_view kUsage =
    "\tUsage :-    QUILLBOX <command> \n"
    "\tCommands:-  Compile, Update and Editor\n"
    "\n"
    "Quillbox is shareware. If it serves your board, please send a contribution\n"
    "to the Quillbox authors: the section \"Contributions\" of README.md says where.\n";

// For shells and scripts: plain text, without the screen clear and the banner.
constexpr std::string_view kHelp =
    "Usage: quillbox COMMAND\n"
    "Keeps the mail base that tells the callers of an OPUS board which messages wait\n"
    "for them. Run it in the board's directory.\n"
    "\n"
    "Commands, in any letter case:\n"
    "  compile    read QUILLBOX.CNF, the user file and the areas, scan every message,\n"
    "             and write QUILLBOX.CTL and USERBASE.CTL afresh\n"
    "  update     scan the messages added since the last run, refresh the caller\n"
    "             named in QUILLBOX.DAT, and write what changed\n"
    "  editor     edit, move, delete and print the stored messages\n"
    "\n"
    "Options:\n"
    "  --help     show this text\n"
    "  --version  show the program's name and version\n"
    "\n"
    "Without a command the usage screen is shown. Warnings of likely mistakes on the\n"
    "board (a missing directory, a mistyped name) go to standard error.\n"
    "Exit status: 0 done; 1 interrupted, or an area file or MAIL.SYS missing at\n"
    "compile; 2 the editor's screen is smaller than 80 x 25; 3 any other failure;\n"
    "4 another run kept the board's lock (.quillbox.lock) for all of the wait.\n"
    "See quillbox(1) and quillbox.cnf(5).\n";

// Options are matched exactly, as on every Linux tool; any other spelling is a
// command word like the rest.
bool answerOption(Console& console, std::string_view word) {
  if (word == "--help")
    write(console, kHelp);
  else if (word == "--version")
    write(console, "quillbox " + std::string(kVersion) + "\n");
  else
    return false;
  return true;
}

// QUILLBOX.CTL, and AREASCAN.CTL tied to it, written beside the old files; they take
// their places with USERBASE.CTL, all together, when the run's state files are
// committed.
void writeScanProgress(QuillboxState& state) {
  uint32_t digest =
      writeControlFile(state.console, state.files, state.control, state.pendingState);
  size_t areas = areaCount(state.control.header.areaList).value_or(0);
  writeAreaScanFile(state.files, digest, std::span(state.areaScan).first(areas),
                    state.pendingState);
}

// The commands that scan the board and write its state files.
struct ScanCommand {
  std::string_view word;
  const char* holder; // as the board's lock names the run
  void (*run)(QuillboxState&);
};
constexpr ScanCommand kScanCommands[] = {
    {"compile", "quillbox compile", runCompile},
    {"update", "quillbox update", runUpdate},
};

// Runs a scanning command under the board's lock, once an interrupted commit of an
// earlier run is completed and the state files are known to be replaceable.
void runLocked(QuillboxState& state, const ScanCommand& command) {
  auto lock = lockBoardForRun(state.diagnostics, command.holder);
  if (!lock)
    endUncreatedUserBase(state, lock.error());
  recoverBoard(state.files);
  requireReplaceableStateFiles(state.files);
  command.run(state);
}

} // namespace

bool isCommandWord(std::string_view word, std::string_view command) {
  return compareNames(word, command) == 0;
}

int runQuillbox(Console& console, Diagnostics& diagnostics,
                const std::vector<std::string_view>& args) {
  if (!args.empty() && answerOption(console, args.front()))
    return 0;
  // The editor has the terminal's alternate screen from the banner on, so that the
  // shell's screen comes back as it was, however the run ends.
  // On what is no terminal the editor draws where it is.
  std::optional<AlternateScreen> screen;
  if (!args.empty() && isCommandWord(args.front(), "editor"))
    if (auto entered = AlternateScreen::enter(console))
      screen = std::move(*entered);
  write(console, std::string(clearScreenText(console)) + "\n");
  write(console, kBanner);
  if (args.empty()) {
    write(console, kUsage);
    return 0;
  }
  installInterruptHandler(kInterruptText, 1);
  std::string_view word = args.front();
  // The state is large (the user index, the mail base): keep it off the stack.
  auto state = std::make_unique<QuillboxState>(console, diagnostics);
  bool matched = false;
  for (const ScanCommand& command : kScanCommands)
    if (isCommandWord(word, command.word)) {
      runLocked(*state, command);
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

namespace {

// What the scan changed in messages that stay (a switched addressee, a removed source)
// reaches the disk before the state files that record the area as scanned past it: a
// power cut after their commit must not leave the message as it was.
void makeChangesDurable(QuillboxState& state) {
  if (auto failed = state.changedMessages.syncAll())
    fatal(formatText("\nCould not write %s.  Abort!\n\n", failed->name.c_str()),
          fileProblem(failed->name, failed->error.path, failed->error));
}

} // namespace

void runCompile(QuillboxState& state) {
  withStorage("\nMemory allocation error 1001!  ABort!\n", [&] {
    makeEmptyUserBase(state);
    state.base.general.entries.reserve(1);
  });
  compileConfiguration(state);
  checkConfiguredDrives(state);
  buildUserIndex(state);
  checkConfiguredNames(state);
  write(state.console, "\n");
  loadAreaTable(state);
  checkAreaDrives(state);
  scanAreas(state);
  saveUserBase(state, CallerRefresh::none);
  writeScanProgress(state);
  makeChangesDurable(state);
  commitStateFiles(state.files, state.pendingState);
  removeLogonFile(state);
  write(state.console, "We're all done!\n");
}

void runUpdate(QuillboxState& state) {
  readControlFile(state.files, state.control, state.mailSys);
  checkAreaDrives(state);
  state.previousScan = readAreaScanFile(state.files, state.control);
  loadUserBase(state);
  bool changed = scanAreas(state);
  bool saved =
      saveUserBase(state, changed ? CallerRefresh::ifCalled : CallerRefresh::required);
  if (changed)
    writeScanProgress(state);
  makeChangesDurable(state);
  commitStateFiles(state.files, state.pendingState);
  if (saved)
    removeLogonFile(state);
  if (changed)
    write(state.console, "We're all done!\n");
}

} // namespace qb
