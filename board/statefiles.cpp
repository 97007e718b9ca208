#include "board/statefiles.h"

#include <array>

#include "board/diagnostics.h"
#include "platform/boardfiles.h"
#include "platform/temporaries.h"
#include "records/fatal.h"
#include "records/text.h"

namespace qb {
namespace {

std::string baseNameOf(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

} // namespace

void commitStateFiles(BoardFiles& board, StateFiles& files) {
  std::vector<Replacement*> group;
  for (StateFile& file : files)
    group.push_back(&file.replacement);
  Status committed = commitTogether(group, ".");
  if (!committed) {
    // The failure is a member's target or the commit record.
    const Error& failed = committed.error();
    std::string name = baseNameOf(failed.path);
    for (const StateFile& file : files)
      if (file.replacement.targetPath() == failed.path)
        name = file.boardName;
    files.clear();
    fatal(formatText("\nCould not write %s.  Abort!\n\n", name.c_str()),
          fileProblem(name, failed.path, failed));
  }
  for (const StateFile& file : files)
    noteCreated(board, file.hostPath);
  files.clear();
}

void recoverBoard(BoardFiles& board) {
  if (Status completed = completeInterruptedCommit("."); !completed) {
    const Error& failed = completed.error();
    std::string name = baseNameOf(failed.path);
    fatal(formatText("\nCould not complete the writing of %s that an earlier run began.  "
                     "Abort!\n\n",
                     name.c_str()),
          fileProblem(name, failed.path, failed));
  }
  std::vector<std::string> stateFiles;
  for (std::string_view name : {"QUILLBOX.CTL", "AREASCAN.CTL", "USERBASE.CTL"})
    if (auto existing = findExisting(board, name))
      stateFiles.push_back(*existing);
  removeStaleTemporariesBeside(".", stateFiles);
}

} // namespace qb
