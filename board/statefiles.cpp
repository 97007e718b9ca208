#include "board/statefiles.h"

#include <array>

#include "board/createdfiles.h"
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

void requireReplaceableStateFiles(BoardFiles& board) {
  struct Checked {
    std::string_view name;
    const char* message;
  };
  // In the order in which the run writes them; the commit record is named as a
  // failure of the commit names it.
  const Checked checked[] = {
      {"USERBASE.CTL", "\nCould not create USERBASE.CTL.  Abort!\n\n"},
      {"QUILLBOX.CTL", "\nCould not write QUILLBOX.CTL.  Abort!\n\n"},
      {"AREASCAN.CTL", "\nCould not write AREASCAN.CTL.  Abort!\n\n"},
      {kCommitRecordName, "\nCould not write .quillbox-commit.  Abort!\n\n"},
  };
  for (const Checked& file : checked) {
    std::string path = file.name == kCommitRecordName
                           ? std::string(kCommitRecordName)
                           : pathForCreate(board, boardFileName(board, file.name));
    if (auto target = replaceableFile(path); !target)
      fatal(file.message, fileProblem(file.name, path, target.error()));
  }
}

} // namespace qb
