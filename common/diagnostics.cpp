#include "common/diagnostics.h"

#include <cstring>

#include "platform/console.h"
#include "platform/file.h"

namespace qb {

void writeDiagnostic(std::string_view program, std::string_view text) {
  std::string line(program);
  line += ": ";
  line += text;
  line += '\n';
  writeError(line);
}

void warn(Diagnostics& diagnostics, std::string_view text) {
  ++diagnostics.warnings;
  writeDiagnostic(diagnostics.program, text);
}

void writeWarningSummary(const Diagnostics& diagnostics) {
  if (diagnostics.warnings == 0)
    return;
  writeDiagnostic(diagnostics.program,
                  std::to_string(diagnostics.warnings) +
                      (diagnostics.warnings == 1 ? " warning" : " warnings"));
}

std::string fileProblem(std::string_view boardName, const std::string& hostPath,
                        int error) {
  std::string text(boardName);
  text += " (";
  text += absoluteHostPath(hostPath);
  text += "): ";
  text += std::strerror(error);
  return text;
}

} // namespace qb
