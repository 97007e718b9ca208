#include "quillnote/run.h"

#include <optional>

#include "common/diagnostics.h"
#include "common/version.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "quillnote/callermail.h"
#include "quillnote/notice.h"

namespace qb {
namespace {

constexpr std::string_view kUsageLine = "usage: quillnote [--help | --version]";

constexpr std::string_view kHelp =
    "Usage: quillnote [--help | --version]\n"
    "Writes the logon notice QUILLBOX.BBS, and QUILLBOX.GBS when colours are\n"
    "configured, for the caller named in QUILLBOX.DAT, from QUILLBOX.CTL and\n"
    "USERBASE.CTL. The board runs it in its directory at each logon, after it has\n"
    "written QUILLBOX.DAT. It changes no other file.\n"
    "\n"
    "Options:\n"
    "  --help     show this text\n"
    "  --version  show the program's name and version\n"
    "\n"
    "Exit status: 0 the notice is written; 2 an argument it does not know (no file\n"
    "is read or written); 3 a failure (the notices of the last logon stay).\n"
    "See quillnote(1).\n";

// The board starts quillnote without arguments; a word it does not know is refused
// before anything is read, so that a mistyped batch line rewrites no notice.
int answerArguments(Console& console, Diagnostics& diagnostics,
                    const std::vector<std::string_view>& args) {
  for (std::string_view argument : args) {
    if (argument != "--help" && argument != "--version") {
      writeDiagnostic(diagnostics,
                      "unknown argument \"" + shownHostText(argument) + "\"");
      writeDiagnostic(diagnostics, kUsageLine);
      return 2;
    }
  }
  if (args.front() == "--help")
    write(console, kHelp);
  else
    write(console, "quillnote " + std::string(kVersion) + "\n");
  return 0;
}

} // namespace

int runQuillnote(Console& console, Diagnostics& diagnostics,
                 const std::vector<std::string_view>& args) {
  if (!args.empty())
    return answerArguments(console, diagnostics, args);
  write(console, std::string(clearScreenText(console)) + "\n");
  write(console, "Quillbox 2.06!  The mail notice of the logon\n");
  write(console, "Looking up the messages that wait for the caller.\n");

  BoardFiles files;
  QuillnoteState state;
  readControlAreas(files, state.header, state.areas);
  bool found = findCallerMail(console, files, state);
  if (found)
    buildAreaMailTable(state);

  // Both notices are written in full before either replaces its old file: a failure
  // leaves the caller the notices of the previous logon, not half of a new pair.
  Replacement plain = writeNotice(console, files, state, found);
  std::optional<Replacement> colour;
  if (state.header.coloursConfigured != 0)
    colour.emplace(writeColourNotice(console, files, state, found));
  commitNotice(files, plain, NoticeStyle::plain);
  if (colour)
    commitNotice(files, *colour, NoticeStyle::colour);
  return 0;
}

} // namespace qb
