#include "quillnote/run.h"

#include <optional>

#include "board/areascanfile.h"
#include "board/callermail.h"
#include "board/diagnostics.h"
#include "board/listedmail.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/replacement.h"
#include "quillnote/notice.h"
#include "records/fatal.h"
#include "records/version.h"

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
    "is read or written); 3 a failure (no notice of an earlier caller is left).\n"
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

// The notices of the caller named in QUILLBOX.DAT. The notices of the previous logon
// go first, before anything is read: whatever ends the run from here on, even a kill,
// the board never shows this caller the mail of the caller before him.
void writeCallerNotices(Console& console, BoardFiles& files) {
  QuillnoteState state;
  findNoticePaths(files, state);
  if (auto stuck = removeOldNotices(files)) {
    std::string name =
        stuck->style == NoticeStyle::colour ? "QUILLBOX.GBS" : "QUILLBOX.BBS";
    fatal("\nCould not remove " + name + " of the last logon.  Abort!\n\n",
          fileProblem(name, stuck->error.path, stuck->error));
  }
  NoticeMail& mail = state.mail;
  readControlAreas(files, mail.header, mail.areas, mail.rules);
  mail.areaScan = readAreaScanHints(files);
  if (findCallerMail(console, files, mail)) {
    // A number that a pack or purge since the last update gave to another message
    // must not show this caller someone else's mail.
    leaveOutUnfitting(files, mail);
    buildAreaMailTable(mail);
  }

  // Both notices are written in full before either is put in place.
  Replacement plain = writeNotice(console, files, state);
  std::optional<Replacement> colour;
  if (mail.header.coloursConfigured != 0)
    colour.emplace(writeColourNotice(console, files, state));
  commitNotice(files, plain, NoticeStyle::plain);
  if (colour)
    commitNotice(files, *colour, NoticeStyle::colour);
}

} // namespace

int runQuillnote(Console& console, Diagnostics& diagnostics,
                 const std::vector<std::string_view>& args) {
  if (!args.empty())
    return answerArguments(console, diagnostics, args);
  write(console, std::string(clearScreenText(console)) + "\n");
  write(console, textOf(joinTexts("Quillbox ", kVersionText,
                                  "!  The mail notice of the logon\n")));
  write(console, "Looking up the messages that wait for the caller.\n");

  // A signal that ends the run takes the run's temporary files with it; those that
  // killed runs left are removed now, all but what an unfinished commit of
  // QUILLBOX.CTL and USERBASE.CTL still needs.
  removeTemporariesOnEndingSignals();
  BoardFiles files;
  if (auto keep = temporariesOfCommitRecord(".")) {
    // A notice that links elsewhere was written beside the file it names.
    std::vector<std::string> notices;
    for (std::string_view name : {"QUILLBOX.BBS", "QUILLBOX.GBS"})
      if (auto existing = findExisting(files, name))
        notices.push_back(*existing);
    removeStaleTemporariesBeside(".", notices, *keep);
  }

  try {
    writeCallerNotices(console, files);
  } catch (...) {
    // Whatever ended the run, the board must not show the next caller the notice of
    // the caller before him: no notice is better than another caller's mail.
    removeOldNotices(files);
    throw;
  }
  return 0;
}

} // namespace qb
