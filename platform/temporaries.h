// Temporary files: a file is written under a temporary name beside the place it is to
// take, so that nobody ever sees it half written. The name is ".quillbox-PID-N": a dot
// name, which no search of the board's files matches, with the process id of the run
// that writes it, so that the next run can tell a file left by a killed run from one
// that another run is still writing.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/interrupt.h"

namespace qb {

// The start of every temporary file's name.
inline constexpr std::string_view kTemporaryPrefix = ".quillbox-";

struct TemporaryFile {
  File file;
  std::string hostPath;
  // Known to the signal handlers, which remove the file if a signal ends the run.
  TemporaryName name;
};

// Creates a new, empty temporary file in `hostDir`.
Result<TemporaryFile> createTemporaryFile(const std::string& hostDir);

// The process id in a temporary file's name, 0 when the name is not one.
long temporaryOwner(std::string_view name);

// Whether a name (without a directory) is a temporary file of a run that no longer
// exists: one that the next run may remove.
bool isStaleTemporary(std::string_view name);

// Removes the temporary files of `hostDir` whose run no longer exists, except those
// named in `keep` (names without a directory). Returns how many were removed.
size_t removeStaleTemporaries(const std::string& hostDir,
                              const std::set<std::string>& keep = {});

// The same in `hostDir` and beside the file that each of `hostPaths` names in the end:
// a file that a symbolic link names elsewhere is replaced with its temporary beside it
// (Replacement), where a killed run leaves that temporary. A name in `keep` is left in
// every directory.
size_t removeStaleTemporariesBeside(const std::string& hostDir,
                                    const std::vector<std::string>& hostPaths,
                                    const std::set<std::string>& keep = {});

} // namespace qb
