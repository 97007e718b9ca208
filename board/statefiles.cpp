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
  auto failed = commitTogether(group, ".");
  if (failed) {
    std::string name = failed->member < files.size() ? files[failed->member].boardName
                                                     : baseNameOf(failed->hostPath);
    files.clear();
    fatal(formatText("\nCould not write %s.  Abort!\n\n", name.c_str()),
          fileProblem(name, failed->hostPath, failed->error));
  }
  for (const StateFile& file : files)
    noteCreated(board, file.hostPath);
  files.clear();
}

void recoverBoard(BoardFiles& board) {
  if (auto failed = completeInterruptedCommit(".")) {
    std::string name = baseNameOf(failed->hostPath);
    fatal(formatText("\nCould not complete the writing of %s that an earlier run began.  "
                     "Abort!\n\n",
                     name.c_str()),
          fileProblem(name, failed->hostPath, failed->error));
  }
  std::vector<std::string> stateFiles;
  for (std::string_view name : {"QUILLBOX.CTL", "AREASCAN.CTL", "USERBASE.CTL"})
    if (auto existing = findExisting(board, name))
      stateFiles.push_back(*existing);
  removeStaleTemporariesBeside(".", stateFiles);
}

} // namespace qb
