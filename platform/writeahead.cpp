/*
 * Keeps one open directory descriptor for each file system with a pending change and runs syncfs
 * through it. aboutToChange adds to the list and syncAll empties it, so each round of changes
 * starts anew.
 */
#include "platform/writeahead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"

namespace qb {

Status WriteAhead::aboutToChange(const std::string& hostPath, std::string_view name) {
  std::string directory = hostDirectoryOf(hostPath);
  if (directory == lastDirectory_)
    return {};
  int fd;
  do {
    fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  Descriptor opened(fd);
  struct stat st {};
  if (opened.fd < 0 || fstat(opened.fd, &st) != 0)
    return lastError(hostPath);
  lastDirectory_ = directory;
  for (const FileSystem& known : fileSystems_)
    if (known.device == st.st_dev)
      return {};
  fileSystems_.push_back({static_cast<unsigned long>(st.st_dev), std::move(opened),
                          std::string(name), hostPath});
  return {};
}

std::optional<SyncFailure> WriteAhead::syncAll() {
  std::optional<SyncFailure> failure;
  for (const FileSystem& fileSystem : fileSystems_)
    if (!failure && syncfs(fileSystem.directory.fd) != 0)
      failure = SyncFailure{fileSystem.name, lastError(fileSystem.hostPath)};
  fileSystems_.clear();
  // Must go with the list: if it stayed, the next change in that directory would return early and
  // its file system would not be entered for the next sync.
  lastDirectory_.clear();
  return failure;
}

} // namespace qb
