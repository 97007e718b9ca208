// The system's state files, QUILLBOX.CTL and USERBASE.CTL: written by one run, they are
// put in place together, so that a kill at any moment leaves both as the last run
// finished them or both of this run (see commitTogether, platform/replacement.h).
#pragma once

#include <string>
#include <vector>

#include "platform/replacement.h"

namespace qb {

struct BoardFiles;

struct StateFile {
  std::string boardName; // as the messages name it: "USERBASE.CTL"
  std::string hostPath;  // where the board finds it
  Replacement replacement;
};

// The new state files of a run, written and waiting for the commit.
using StateFiles = std::vector<StateFile>;

// Puts every file of `files` in place, all of them or none, and empties the list.
// Ends the run when that fails: "\nCould not write USERBASE.CTL.  Abort!\n\n" for the
// file that failed, the old files kept.
void commitStateFiles(BoardFiles& board, StateFiles& files);

// Made before a run that changes the board reads anything, under the board's lock:
// completes the commit of a run that was killed in the middle of it, and removes the
// temporary files that killed runs left in the board's directory and beside the files
// that the state files link to elsewhere. Ends the run when an interrupted commit
// cannot be completed.
void recoverBoard(BoardFiles& board);

// Made before a run that writes the state files changes anything (after
// recoverBoard): ends the run as the write of the first of them would end it when one
// of them, or the commit record, is a symbolic link that the run will not follow (one
// to what is no regular file, one of another user: see replaceableFile), so that
// a refused link leaves every file of the board as it was, messages included.
void requireReplaceableStateFiles(BoardFiles& board);

} // namespace qb
