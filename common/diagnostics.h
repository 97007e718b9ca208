// Diagnostics on the error stream: every line starts with the program's name and a
// colon, the way Linux tools speak, so that a log that mixes several programs still
// tells who said what. Standard output keeps the console bytes alone.
#pragma once

#include <string>
#include <string_view>

namespace qb {

// Writes "PROGRAM: TEXT\n" to the error stream.
void writeDiagnostic(std::string_view program, std::string_view text);

// A run's warnings: each is one diagnostic line, and the run ends with a summary of
// how many there were.
struct Diagnostics {
  std::string_view program;
  unsigned warnings = 0;
};

void warn(Diagnostics& diagnostics, std::string_view text);
// "PROGRAM: N warning(s)" when the run warned; nothing otherwise.
void writeWarningSummary(const Diagnostics& diagnostics);

// The text of a diagnostic about a file: "USERBASE.CTL (/srv/board/USERBASE.CTL):
// Read-only file system", the board's name for it, its absolute Linux path and the
// system's reason for errno `error`.
std::string fileProblem(std::string_view boardName, const std::string& hostPath,
                        int error);

} // namespace qb
