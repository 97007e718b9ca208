// The lines a program writes to standard error besides its console output: warnings,
// which the run counts and sums up at its end, and the detail lines of failures. Each
// line starts with the program's name and a colon.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace qb {

enum class DiagnosticSink {
  standardError,
  memory, // kept in `captured`, for tests
};

struct Diagnostics {
  std::string program; // "quillbox"
  unsigned warnings = 0;
  DiagnosticSink sink = DiagnosticSink::standardError;
  std::string captured;
};

Diagnostics standardDiagnostics(std::string_view program);
Diagnostics memoryDiagnostics(std::string_view program);

// Writes "PROGRAM: TEXT\n".
void writeDiagnostic(Diagnostics& diagnostics, std::string_view text);
// The same, counted as a warning.
void warn(Diagnostics& diagnostics, std::string_view text);
// "PROGRAM: 1 warning\n", "PROGRAM: 3 warnings\n"; nothing when the run did not warn.
void summarizeWarnings(Diagnostics& diagnostics);

// A text of the board as a diagnostic shows it: code page 437 decoded to UTF-8, and
// every control byte as "?", so that a name or a path cannot steer the terminal.
std::string shownText(std::string_view boardText);
// A text of the host (an argument, a Linux path) as it stands, control bytes as "?".
std::string shownHostText(std::string_view hostText);

// A board file named for the sysop: the board's own text and, in brackets, the Linux
// path that it stands for, made absolute: `MSGS\1\3.msg (/srv/board/MSGS/1/3.MSG)`.
std::string namedFile(std::string_view boardText, const std::string& hostPath);

// What failed with a file, for the line that the fatal path or a warning writes: the
// file named as above and the reason of `error`,
// `USERBASE.CTL (/srv/board/USERBASE.CTL): Read-only file system`.
std::string fileProblem(std::string_view boardText, const std::string& hostPath,
                        const Error& error);

} // namespace qb
