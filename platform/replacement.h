// A file replaced whole: written beside the old one under a temporary name, pushed to
// disk and renamed over it, so that a crash, a full disk or an interrupt leaves either
// the old file or the new one, never a torn one.
//
// The new file keeps the old one's mode, and its owner where the run may set it. A
// target that is a symbolic link stays one: the file it points to is replaced, and the
// temporary is written beside that file.
//
// Several files that belong together (QUILLBOX.CTL and USERBASE.CTL) are put in place
// by commitTogether. Their temporaries are written and synced first; then a small
// commit record (kCommitRecordName, in the directory of the run) names each temporary
// and its target, and only then are they renamed. A run killed among the renames
// leaves the record behind, and the next run completes them from it
// (completeInterruptedCommit) before it reads anything: the files are always all of
// one run.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>

#include "platform/file.h"
#include "platform/temporaries.h"

namespace qb {

inline constexpr const char* kCommitRecordName = ".quillbox-commit";

class Replacement {
public:
  // Starts the replacement of `targetHostPath`; fails when the temporary file cannot
  // be created, or a link there ends at what is no regular file. The failure is told
  // of `targetHostPath`.
  static Result<Replacement> begin(const std::string& targetHostPath);
  // The same for a file whose mode and owner were taken before it was removed: the
  // new file gets `kept` (none: the usual mode of a new file).
  static Result<Replacement> begin(const std::string& targetHostPath,
                                   const std::optional<FileOwnership>& kept);

  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&&) = delete;
  Replacement(const Replacement&) = delete;
  ~Replacement(); // removes the temporary file unless committed

  // Each step's failure is told of targetPath(); after one, every later step fails
  // with it.
  Status write(std::span<const uint8_t> bytes);
  // Syncs and closes the temporary file: the new content is whole on the disk.
  Status finish();
  // Finishes (if not yet done) and renames over the target. A failure leaves the old
  // file as it was and removes the temporary.
  Status commit();

  // The file that is replaced: the given path, or the file a link there points to.
  const std::string& targetPath() const { return targetPath_; }

private:
  friend struct GroupCommit;
  explicit Replacement(TemporaryFile temp, std::string targetPath);
  Status fail(const Error& error);
  // The failure of a step taken after the replacement has ended.
  Error ended() const;
  void abandon();
  TemporaryFile temp_;
  std::string targetPath_;
  std::optional<Error> error_; // the first step that failed
  bool finished_ = false;
  bool done_ = false;
};

// Puts every replacement of `group` in place, all of them or none: finishes each, then
// renames them in order under a commit record in `runDir`. The ending signals wait
// until the renames are done. On a failure before the record is written nothing has
// changed; on one after it (a rename refused), the record stays and the next run
// completes the renames. A failure is told of the target that failed (a member's
// targetPath()) or of the commit record.
Status commitTogether(std::span<Replacement* const> group, const std::string& runDir);

// Completes the renames of a commit that a killed run left in `runDir`, and removes
// its record. Nothing to do is success.
Status completeInterruptedCommit(const std::string& runDir);

// The names (without directory) of the temporaries that a commit record in `runDir`
// still needs: a sweep of stale temporaries must leave them. Fails when a record is
// there but cannot be read: nothing may be swept then.
Result<std::set<std::string>> temporariesOfCommitRecord(const std::string& runDir);

} // namespace qb
