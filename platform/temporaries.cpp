#include "platform/temporaries.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "platform/dirstream.h"

namespace qb {
namespace {

// Whether process `pid` is gone. A process of another user still answers, with EPERM.
bool hasEnded(long pid) {
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

Result<TemporaryFile> createTemporaryFile(const std::string& hostDir) {
  std::string prefix =
      joinHostPath(hostDir, kTemporaryPrefix) + std::to_string(getpid()) + "-";
  // A name taken already (another temporary of this run, or one left by a killed run
  // whose process id came round again) is passed over.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string path = prefix + std::to_string(attempt);
    TemporaryName name(path.c_str());
    if (!name.held())
      return errorOf(std::errc::too_many_files_open, path);
    // A plain create, so the board (perhaps another user) gets the usual mode.
    auto file = File::open(path, OpenMode::createNew);
    if (file)
      return TemporaryFile{std::move(*file), std::move(path), std::move(name)};
    if (!file.error().is(std::errc::file_exists))
      return file.error();
  }
  return errorOf(std::errc::file_exists, prefix);
}

long temporaryOwner(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix))
    return 0;
  name.remove_prefix(kTemporaryPrefix.size());
  long pid = 0;
  size_t digits = 0;
  while (digits < name.size() && digits < 10 && name[digits] >= '0' &&
         name[digits] <= '9') {
    pid = pid * 10 + (name[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits >= name.size() || name[digits] != '-')
    return 0;
  return pid;
}

bool isStaleTemporary(std::string_view name) {
  long pid = temporaryOwner(name);
  return pid > 0 && pid != getpid() && hasEnded(pid);
}

size_t removeStaleTemporaries(const std::string& hostDir,
                              const std::set<std::string>& keep) {
  DirStream dir(opendir(hostDir.c_str()));
  if (!dir)
    return 0;
  size_t removed = 0;
  while (dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (!isStaleTemporary(name) || keep.contains(std::string(name)))
      continue;
    // A file that cannot be removed now is tried again by the next run.
    if (unlink(joinHostPath(hostDir, name).c_str()) == 0)
      ++removed;
  }
  return removed;
}

size_t removeStaleTemporariesBeside(const std::string& hostDir,
                                    const std::vector<std::string>& hostPaths,
                                    const std::set<std::string>& keep) {
  std::set<std::string> dirs{hostDir};
  // A link to what is no regular file never had a temporary written beside its end.
  for (const std::string& path : hostPaths)
    if (auto target = replaceableFile(path))
      dirs.insert(hostDirectoryOf(*target));
  size_t removed = 0;
  for (const std::string& dir : dirs)
    removed += removeStaleTemporaries(dir, keep);
  return removed;
}

} // namespace qb
