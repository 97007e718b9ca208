#include "platform/replacement.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace qb {
namespace {

constexpr std::string_view kRecordHead = "quillbox commit 1\n";

Status renameHost(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0)
    return lastError(to);
  return {};
}

struct RecordEntry {
  std::string temp;
  std::string target;
};

std::string recordPath(const std::string& runDir) {
  return joinHostPath(runDir, kCommitRecordName);
}

using Record = std::optional<std::vector<RecordEntry>>;

// The entries of a commit record; empty when there is none. A record that is not one
// of ours (it is only ever put in place whole) reads as none.
Result<Record> readRecord(const std::string& path) {
  // The record says what to rename over what: through a link it is obeyed only as a
  // file that is written would be.
  if (Status followed = linkMayBeFollowed(AT_FDCWD, path); !followed)
    return followed.error();
  auto file = File::open(path, OpenMode::read);
  if (!file) {
    if (file.error().is(std::errc::no_such_file_or_directory))
      return Record{};
    return file.error();
  }
  // Only a run of root, of this user or of the directory's owner wrote a record that
  // may be obeyed; another user who may write the directory could plant one that
  // renames any file over any other.
  auto owner = file->owner();
  auto directory = ownershipOf(hostDirectoryOf(path));
  if (!owner)
    return owner.error();
  if (*owner != 0 && *owner != geteuid() && (!directory || directory->user != *owner))
    return refused(Refusal::recordOfStranger, path, *owner);
  std::string text;
  if (Status read = file->readRest(text); !read)
    return read.error();
  std::vector<RecordEntry> entries;
  if (!text.starts_with(kRecordHead))
    return Record{entries};
  std::string_view rest = std::string_view(text).substr(kRecordHead.size());
  std::vector<std::string> fields;
  while (!rest.empty()) {
    size_t end = rest.find('\0');
    if (end == std::string_view::npos)
      return Record{std::vector<RecordEntry>{}};
    fields.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  if (fields.size() % 2 != 0)
    return Record{std::vector<RecordEntry>{}};
  for (size_t i = 0; i < fields.size(); i += 2)
    entries.push_back({fields[i], fields[i + 1]});
  return Record{entries};
}

// Pushes the directories of the renamed files to the disk, each once.
Status syncTargets(const std::vector<RecordEntry>& entries) {
  std::set<std::string> dirs;
  for (const RecordEntry& entry : entries) {
    std::string dir = hostDirectoryOf(entry.target);
    if (!dirs.insert(dir).second)
      continue;
    if (Status synced = syncHostDirectory(dir); !synced)
      return synced.error().at(entry.target);
  }
  return {};
}

// Renames every temporary that is still there and removes the record.
Status applyRecord(const std::vector<RecordEntry>& entries, const std::string& path,
                   const std::string& runDir) {
  for (const RecordEntry& entry : entries)
    if (hostEntryExists(entry.temp))
      if (Status renamed = renameHost(entry.temp, entry.target); !renamed)
        return renamed;
  if (Status synced = syncTargets(entries); !synced)
    return synced;
  Status removed = removeHostFile(path);
  if (removed)
    removed = syncHostDirectory(runDir);
  if (!removed)
    return removed.error().at(path);
  return {};
}

} // namespace

Replacement::Replacement(TemporaryFile temp, std::string targetPath)
    : temp_(std::move(temp)), targetPath_(std::move(targetPath)) {}

Replacement::Replacement(Replacement&& other) noexcept
    : temp_(std::move(other.temp_)), targetPath_(std::move(other.targetPath_)),
      error_(std::move(other.error_)), finished_(other.finished_), done_(other.done_) {
  other.done_ = true;
}

Result<Replacement> Replacement::begin(const std::string& targetHostPath) {
  auto target = replaceableFile(targetHostPath);
  if (!target)
    return target.error();
  return begin(targetHostPath, ownershipOf(*target));
}

Result<Replacement> Replacement::begin(const std::string& targetHostPath,
                                       const std::optional<FileOwnership>& kept) {
  auto target = replaceableFile(targetHostPath);
  if (!target)
    return target.error();
  auto temp = createTemporaryFile(hostDirectoryOf(*target));
  if (!temp)
    return temp.error().at(targetHostPath);
  Replacement replacement(std::move(*temp), std::move(*target));
  if (kept) {
    if (Status given = giveOwnership(replacement.temp_.hostPath, *kept); !given) {
      replacement.abandon();
      return given.error().at(targetHostPath);
    }
  }
  return replacement;
}

Replacement::~Replacement() {
  if (!done_)
    abandon();
}

Status Replacement::fail(const Error& error) {
  if (!error_)
    error_ = error.at(targetPath_);
  abandon();
  return *error_;
}

Error Replacement::ended() const {
  return error_ ? *error_ : errorOf(std::errc::bad_file_descriptor, targetPath_);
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

Status Replacement::write(std::span<const uint8_t> bytes) {
  if (done_)
    return ended();
  if (Status written = temp_.file.write(bytes); !written)
    return fail(written.error());
  return {};
}

Status Replacement::finish() {
  if (done_)
    return ended();
  if (finished_)
    return {};
  Status synced = temp_.file.sync();
  if (synced)
    synced = temp_.file.close();
  if (!synced)
    return fail(synced.error());
  finished_ = true;
  return {};
}

Status Replacement::commit() {
  if (Status finished = finish(); !finished)
    return finished;
  SignalFence fence;
  if (Status renamed = renameHost(temp_.hostPath, targetPath_); !renamed)
    return fail(renamed.error());
  done_ = true;
  temp_.name.forget();
  if (Status synced = syncHostDirectory(hostDirectoryOf(targetPath_)); !synced) {
    error_ = synced.error().at(targetPath_);
    return *error_;
  }
  return {};
}

// The steps of commitTogether that need the members' insides.
struct GroupCommit {
  static Status run(std::span<Replacement* const> group, const std::string& runDir) {
    for (Replacement* member : group)
      if (Status finished = member->finish(); !finished)
        return abandonAll(group, finished.error());
    if (group.size() == 1)
      return group[0]->commit();
    std::vector<RecordEntry> entries;
    for (Replacement* member : group)
      entries.push_back({member->temp_.hostPath, member->targetPath_});
    SignalFence fence;
    std::string path = recordPath(runDir);
    if (Status written = writeRecord(entries, path); !written)
      return abandonAll(group, written.error().at(path));
    // The first rename that fails has changed nothing yet: the commit is undone.
    if (Status renamed = renameHost(entries[0].temp, entries[0].target); !renamed) {
      if (removeHostFile(path))
        return abandonAll(group, renamed.error());
      return renamed; // the next run completes it
    }
    // From here on the temporaries belong to the record: a failure leaves them for
    // the next run, which completes the commit.
    for (Replacement* member : group) {
      member->done_ = true;
      member->temp_.name.forget();
    }
    return applyRecord(entries, path, runDir);
  }

  static Status abandonAll(std::span<Replacement* const> group, const Error& failed) {
    for (Replacement* member : group)
      member->abandon();
    return failed;
  }

  // The record is itself a replacement: it is there whole, or not at all.
  static Status writeRecord(const std::vector<RecordEntry>& entries,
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
      return record.error();
    if (Status written = record->write(
            std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        !written)
      return written;
    return record->commit();
  }
};

Status commitTogether(std::span<Replacement* const> group, const std::string& runDir) {
  if (group.empty())
    return {};
  return GroupCommit::run(group, runDir);
}

Status completeInterruptedCommit(const std::string& runDir) {
  std::string path = recordPath(runDir);
  auto record = readRecord(path);
  if (!record)
    return record.error();
  if (!*record)
    return {};
  return applyRecord(**record, path, runDir);
}

Result<std::set<std::string>> temporariesOfCommitRecord(const std::string& runDir) {
  auto record = readRecord(recordPath(runDir));
  if (!record)
    return record.error();
  std::set<std::string> names;
  for (const RecordEntry& entry : record->value_or(std::vector<RecordEntry>{})) {
    size_t slash = entry.temp.rfind('/');
    names.insert(slash == std::string::npos ? entry.temp : entry.temp.substr(slash + 1));
  }
  return names;
}

} // namespace qb
