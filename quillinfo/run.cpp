#include "quillinfo/run.h"

#include <optional>
#include <string>

#include "board/diagnostics.h"
#include "platform/console.h"
#include "quillinfo/inquiry.h"
#include "quillinfo/jsonreport.h"
#include "quillinfo/mailbase.h"
#include "quillinfo/textreport.h"
#include "records/names.h"
#include "records/version.h"

namespace qb {
namespace {

constexpr std::string_view kUsageLine = "usage: quillinfo [--json] [user NAME]";

constexpr std::string_view kHelp =
    "Usage: quillinfo [--json] [user NAME]\n"
    "Shows the mail base of the OPUS board in the current directory, reading only:\n"
    "the compiled configuration and its areas, the rules, the user index, and every\n"
    "entry of USERBASE.CTL with its area's title and its message's subject.\n"
    "\n"
    "  user NAME  one caller: his next notice as quillnote would write it, and each\n"
    "             message addressed to him that it does not list, with the reason\n"
    "             (the words of NAME are joined by blanks; case does not count)\n"
    "\n"
    "Options:\n"
    "  --json     the same as one JSON document (schema in quillinfo(1))\n"
    "  --help     show this text\n"
    "  --version  show the program's name and version\n"
    "\n"
    "Exit status: 0 answered; 2 an argument it does not know; 3 a failure, such as\n"
    "no QUILLBOX.CTL. See quillinfo(1).\n";

struct Request {
  bool json = false;
  bool help = false;
  bool version = false;
  std::optional<std::string> user;
};

// A name typed on Linux is UTF-8; the board's names are code page 437. A name that is
// UTF-8 throughout, in characters the code page has, is matched in the code page;
// anything else is taken byte for byte, as a script may pass the board's own bytes.
std::string boardSpelling(std::string_view typed) {
  std::string board;
  for (size_t i = 0; i < typed.size();) {
    auto lead = static_cast<unsigned char>(typed[i]);
    size_t length = lead < 0x80    ? 1
                    : lead >= 0xF0 ? 4
                    : lead >= 0xE0 ? 3
                    : lead >= 0xC0 ? 2
                                   : 0;
    if (length == 0 || i + length > typed.size())
      return std::string(typed);
    if (length == 1) {
      board += typed[i++];
      continue;
    }
    auto byte = cp437ByteOf(typed.substr(i, length));
    if (!byte)
      return std::string(typed);
    board += static_cast<char>(*byte);
    i += length;
  }
  return board;
}

// Options may stand anywhere; "--" ends them. The first other word is the command.
std::optional<Request> parse(Diagnostics& diagnostics,
                             const std::vector<std::string_view>& args) {
  Request request;
  std::vector<std::string_view> words;
  bool options = true;
  for (std::string_view arg : args) {
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--json") {
      request.json = true;
    } else if (options && arg == "--help") {
      request.help = request.help || !request.version;
    } else if (options && arg == "--version") {
      request.version = request.version || !request.help;
    } else if (options && arg.starts_with("-") && arg.size() > 1) {
      writeDiagnostic(diagnostics, "unknown argument \"" + shownHostText(arg) + "\"");
      return std::nullopt;
    } else {
      words.push_back(arg);
    }
  }
  if (words.empty())
    return request;
  if (!sameName(words.front(), "user")) {
    writeDiagnostic(diagnostics,
                    "unknown command \"" + shownHostText(words.front()) + "\"");
    return std::nullopt;
  }
  if (words.size() < 2) {
    writeDiagnostic(diagnostics, "user needs the caller's name");
    return std::nullopt;
  }
  std::string name;
  for (size_t i = 1; i < words.size(); ++i)
    name += (i > 1 ? " " : "") + std::string(words[i]);
  request.user = boardSpelling(name);
  return request;
}

// How the answer's bytes go out. Text goes out as UTF-8 over a pipe too: a sysop reads
// it, or greps it, on Linux. A JSON document is UTF-8 already and goes out as it
// stands, as the help and the version do.
enum class AnswerBytes { asWritten, shown };

void setUpConsole(Console& console, AnswerBytes bytes) {
  if (bytes == AnswerBytes::asWritten) {
    console.utf8 = false;
    console.ascii = false;
  } else if (!console.terminal) {
    console.utf8 = true;
  }
}

} // namespace

int runQuillinfo(Console& console, Diagnostics& diagnostics,
                 const std::vector<std::string_view>& args) {
  auto request = parse(diagnostics, args);
  if (!request) {
    writeDiagnostic(diagnostics, kUsageLine);
    return 2;
  }
  if (request->help || request->version) {
    setUpConsole(console, AnswerBytes::asWritten);
    write(console, request->help ? std::string(kHelp)
                                 : "quillinfo " + std::string(kVersion) + "\n");
    return 0;
  }
  setUpConsole(console, request->json ? AnswerBytes::asWritten : AnswerBytes::shown);
  QuillinfoState state(console, diagnostics);
  loadMailBase(state);
  if (request->user) {
    UserInquiry inquiry = inquire(state, *request->user);
    write(console, request->json ? inquiryJson(inquiry) : inquiryText(inquiry));
  } else {
    Report report = buildReport(state);
    write(console, request->json ? reportJson(state, report) : reportText(state, report));
  }
  return 0;
}

} // namespace qb
