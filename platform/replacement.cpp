#include "platform/replacement.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace qb {
namespace {

constexpr std::string_view kRecordHead = "quillbox commit 1\n";

bool renameHost(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

struct RecordEntry {
  std::string temp;
  std::string target;
};

std::string recordPath(const std::string& runDir) {
  return joinHostPath(runDir, kCommitRecordName);
}

// The entries of a commit record; empty when there is none. A record that is not one
// of ours (it is only ever put in place whole) reads as none.
std::optional<std::vector<RecordEntry>> readRecord(const std::string& path, int& error) {
  // The record says what to rename over what: through a link it is obeyed only as a
  // file that is written would be.
  if (!linkMayBeFollowed(AT_FDCWD, path)) {
    error = errno;
    return std::nullopt;
  }
  auto file = File::open(path, OpenMode::read);
  if (!file) {
    error = errno == ENOENT ? 0 : errno;
    return std::nullopt;
  }
  // Only a run of root, of this user or of the directory's owner wrote a record that
  // may be obeyed; another user who may write the directory could plant one that
  // renames any file over any other.
  auto owner = file->owner();
  auto directory = ownershipOf(hostDirectoryOf(path));
  if (!owner ||
      (*owner != 0 && *owner != geteuid() && (!directory || directory->user != *owner))) {
    error = owner ? kRecordOfStranger + static_cast<int>(std::min(*owner, kStrangerUids))
                  : file->error();
    return std::nullopt;
  }
  std::string text;
  if (!file->readRest(text)) {
    error = file->readError();
    return std::nullopt;
  }
  std::vector<RecordEntry> entries;
  if (!text.starts_with(kRecordHead))
    return entries;
  std::string_view rest = std::string_view(text).substr(kRecordHead.size());
  std::vector<std::string> fields;
  while (!rest.empty()) {
    size_t end = rest.find('\0');
    if (end == std::string_view::npos)
      return std::vector<RecordEntry>{};
    fields.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  if (fields.size() % 2 != 0)
    return std::vector<RecordEntry>{};
  for (size_t i = 0; i < fields.size(); i += 2)
    entries.push_back({fields[i], fields[i + 1]});
  return entries;
}

CommitFailure failure(size_t member, std::string path, int error) {
  return CommitFailure{member, std::move(path), error};
}

// Pushes the directories of the renamed files to the disk, each once.
std::optional<CommitFailure> syncTargets(const std::vector<RecordEntry>& entries) {
  std::set<std::string> dirs;
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string dir = hostDirectoryOf(entries[i].target);
    if (dirs.insert(dir).second && !syncHostDirectory(dir))
      return failure(i, entries[i].target, errno);
  }
  return std::nullopt;
}

// Renames every temporary that is still there and removes the record.
std::optional<CommitFailure> applyRecord(const std::vector<RecordEntry>& entries,
                                         const std::string& path,
                                         const std::string& runDir) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (hostEntryExists(entries[i].temp) &&
        !renameHost(entries[i].temp, entries[i].target))
      return failure(i, entries[i].target, errno);
  if (auto failed = syncTargets(entries))
    return failed;
  if (!removeHostFile(path) || !syncHostDirectory(runDir))
    return failure(entries.size(), path, errno);
  return std::nullopt;
}

} // namespace

Replacement::Replacement(TemporaryFile temp, std::string targetPath)
    : temp_(std::move(temp)), targetPath_(std::move(targetPath)) {}

Replacement::Replacement(Replacement&& other) noexcept
    : temp_(std::move(other.temp_)), targetPath_(std::move(other.targetPath_)),
      error_(other.error_), finished_(other.finished_), done_(other.done_) {
  other.done_ = true;
}

std::optional<Replacement> Replacement::begin(const std::string& targetHostPath) {
  auto target = replaceableFile(targetHostPath);
  return target ? begin(targetHostPath, ownershipOf(*target)) : std::nullopt;
}

std::optional<Replacement> Replacement::begin(const std::string& targetHostPath,
                                              const std::optional<FileOwnership>& kept) {
  auto target = replaceableFile(targetHostPath);
  if (!target)
    return std::nullopt;
  auto temp = createTemporaryFile(hostDirectoryOf(*target));
  if (!temp)
    return std::nullopt;
  Replacement replacement(std::move(*temp), std::move(*target));
  if (kept && !giveOwnership(replacement.temp_.hostPath, *kept)) {
    int reason = errno;
    replacement.abandon();
    errno = reason;
    return std::nullopt;
  }
  return replacement;
}

Replacement::~Replacement() {
  if (!done_)
    abandon();
}

bool Replacement::fail() {
  if (error_ == 0)
    error_ = errno;
  abandon();
  return false;
}

void Replacement::abandon() {
  temp_.file.closeAfterRead();
  // Unchecked: the replacement has failed or been given up already, and a temporary
  // that outlives this is a dot name that the next run's sweep removes.
  if (!done_)
    unlink(temp_.hostPath.c_str());
  temp_.name.forget();
  done_ = true;
}

bool Replacement::write(std::span<const uint8_t> bytes) {
  if (done_)
    return false;
  if (!temp_.file.write(bytes)) {
    errno = temp_.file.error();
    return fail();
  }
  return true;
}

bool Replacement::finish() {
  if (done_)
    return false;
  if (finished_)
    return true;
  if (!temp_.file.sync() || !temp_.file.close()) {
    errno = temp_.file.error();
    return fail();
  }
  finished_ = true;
  return true;
}

bool Replacement::commit() {
  if (!finish())
    return false;
  SignalFence fence;
  if (!renameHost(temp_.hostPath, targetPath_))
    return fail();
  done_ = true;
  temp_.name.forget();
  if (!syncHostDirectory(hostDirectoryOf(targetPath_))) {
    error_ = errno;
    return false;
  }
  return true;
}

// The steps of commitTogether that need the members' insides.
struct GroupCommit {
  static std::optional<CommitFailure> run(std::span<Replacement* const> group,
                                          const std::string& runDir) {
    for (size_t i = 0; i < group.size(); ++i)
      if (!group[i]->finish())
        return abandonAll(group, failure(i, group[i]->targetPath_, group[i]->error_));
    if (group.size() == 1) {
      if (group[0]->commit())
        return std::nullopt;
      return failure(0, group[0]->targetPath_, group[0]->error_);
    }
    std::vector<RecordEntry> entries;
    for (Replacement* member : group)
      entries.push_back({member->temp_.hostPath, member->targetPath_});
    SignalFence fence;
    std::string path = recordPath(runDir);
    if (!writeRecord(entries, path))
      return abandonAll(group, failure(group.size(), path, errno));
    // The first rename that fails has changed nothing yet: the commit is undone.
    if (!renameHost(entries[0].temp, entries[0].target)) {
      int error = errno;
      if (removeHostFile(path))
        return abandonAll(group, failure(0, entries[0].target, error));
      return failure(0, entries[0].target, error); // the next run completes it
    }
    // From here on the temporaries belong to the record: a failure leaves them for
    // the next run, which completes the commit.
    for (Replacement* member : group) {
      member->done_ = true;
      member->temp_.name.forget();
    }
    return applyRecord(entries, path, runDir);
  }

  static std::optional<CommitFailure> abandonAll(std::span<Replacement* const> group,
                                                 CommitFailure failed) {
    for (Replacement* member : group)
      member->abandon();
    return failed;
  }

  // The record is itself a replacement: it is there whole, or not at all.
  static bool writeRecord(const std::vector<RecordEntry>& entries,
                          const std::string& path) {
    std::string text(kRecordHead);
    for (const RecordEntry& entry : entries) {
      text += entry.temp;
      text += '\0';
      text += entry.target;
      text += '\0';
    }
    auto record = Replacement::begin(path);
    if (!record)
      return false;
    if (!record->write(
            std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())) ||
        !record->commit()) {
      errno = record->error();
      return false;
    }
    return true;
  }
};

std::optional<CommitFailure> commitTogether(std::span<Replacement* const> group,
                                            const std::string& runDir) {
  if (group.empty())
    return std::nullopt;
  return GroupCommit::run(group, runDir);
}

std::optional<CommitFailure> completeInterruptedCommit(const std::string& runDir) {
  std::string path = recordPath(runDir);
  int error = 0;
  auto entries = readRecord(path, error);
  if (!entries) {
    if (error == 0)
      return std::nullopt;
    return failure(0, path, error);
  }
  return applyRecord(*entries, path, runDir);
}

std::optional<std::set<std::string>>
temporariesOfCommitRecord(const std::string& runDir) {
  int error = 0;
  auto entries = readRecord(recordPath(runDir), error);
  if (error != 0)
    return std::nullopt;
  std::set<std::string> names;
  for (const RecordEntry& entry : entries.value_or(std::vector<RecordEntry>{})) {
    size_t slash = entry.temp.rfind('/');
    names.insert(slash == std::string::npos ? entry.temp : entry.temp.substr(slash + 1));
  }
  return names;
}

} // namespace qb
