// Changes made in files that stay where they are (a message's header written over in
// place, a message removed from its directory), held until they are pushed to the disk
// together, before a run commits what records them: a power cut must not leave state
// files that say a message was seen as it is now beside a message that is as it was.
//
// One syncfs of each file system that holds a change pushes them all at once: a sync
// of each file costs a journal commit apiece, some fifteen times as much on a board
// whose alias pairs rewrite thousands of headers (bench/README.md). The file system is
// opened before its first change is made, so that its sync reports a failure to write
// back anything changed after that (Linux 5.8 and later).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/descriptor.h"
#include "platform/error.h"

namespace qb {

// A sync that failed: the first change made on that file system, as the caller named
// it, and the failure, told of that change's host path.
struct SyncFailure {
  std::string name;
  Error error;
};

class WriteAhead {
public:
  // Called before the file at `hostPath` (`name` to the caller, for the report of a
  // failure) is changed in place or removed. A failure means the change must not be
  // made: its file system cannot be opened for the sync.
  [[nodiscard]] Status aboutToChange(const std::string& hostPath, std::string_view name);
  // Pushes every change announced since the last call to the disk; empty when all of
  // them are there.
  [[nodiscard]] std::optional<SyncFailure> syncAll();
  bool empty() const { return fileSystems_.empty(); }

private:
  struct FileSystem {
    unsigned long device = 0;
    Descriptor directory;
    std::string name;
    std::string hostPath;
  };
  std::vector<FileSystem> fileSystems_;
  std::string lastDirectory_; // the directory of the last change: no stat for its next
};

} // namespace qb
