/*
 * Builds the lines for the error stream and counts the warnings among them. The counter and the
 * sink live in Diagnostics, and all lines go through writeDiagnostic, which writes its text as
 * given; control bytes are replaced only by the shown functions, on which namedFile and
 * fileProblem build.
 */
#include "board/diagnostics.h"

#include "platform/console.h"
#include "platform/file.h"

namespace qb {

Diagnostics standardDiagnostics(std::string_view program) {
  Diagnostics diagnostics;
  diagnostics.program = std::string(program);
  return diagnostics;
}

Diagnostics memoryDiagnostics(std::string_view program) {
  Diagnostics diagnostics = standardDiagnostics(program);
  diagnostics.sink = DiagnosticSink::memory;
  return diagnostics;
}

void writeDiagnostic(Diagnostics& diagnostics, std::string_view text) {
  std::string line = diagnostics.program + ": " + std::string(text) + "\n";
  if (diagnostics.sink == DiagnosticSink::memory)
    diagnostics.captured += line;
  else
    writeError(line);
}

void warn(Diagnostics& diagnostics, std::string_view text) {
  ++diagnostics.warnings;
  writeDiagnostic(diagnostics, text);
}

void summarizeWarnings(Diagnostics& diagnostics) {
  if (diagnostics.warnings == 0)
    return;
  // Written directly and not through warn, so that the summary does not count as a warning.
  writeDiagnostic(diagnostics,
                  std::to_string(diagnostics.warnings) +
                      (diagnostics.warnings == 1 ? " warning" : " warnings"));
}

std::string shownHostText(std::string_view hostText) {
  std::string text(hostText);
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would become
  // "?", spoiling UTF-8 paths.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      c = '?';
  return text;
}

std::string shownText(std::string_view boardText) {
  // Control bytes are replaced first, while one byte is still one character.
  return cp437TextToUtf8(shownHostText(boardText));
}

std::string namedFile(std::string_view boardText, const std::string& hostPath) {
  return shownText(boardText) + " (" + shownHostText(absoluteHostPath(hostPath)) + ")";
}

std::string fileProblem(std::string_view boardText, const std::string& hostPath,
                        const Error& error) {
  return namedFile(boardText, hostPath) + ": " + error.text();
}

} // namespace qb
