#include "platform/writeahead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/file.h"

namespace qb {

WriteAhead::WriteAhead(WriteAhead&& other) noexcept
    : fileSystems_(std::exchange(other.fileSystems_, {})),
      lastDirectory_(std::exchange(other.lastDirectory_, {})) {}

WriteAhead& WriteAhead::operator=(WriteAhead&& other) noexcept {
  if (this != &other) {
    closeAll();
    fileSystems_ = std::exchange(other.fileSystems_, {});
    lastDirectory_ = std::exchange(other.lastDirectory_, {});
  }
  return *this;
}

WriteAhead::~WriteAhead() {
  closeAll();
}

void WriteAhead::closeAll() {
  for (FileSystem& fileSystem : fileSystems_)
    if (fileSystem.fd >= 0)
      ::close(fileSystem.fd);
  fileSystems_.clear();
  lastDirectory_.clear();
}

std::optional<SyncFailure> WriteAhead::aboutToChange(const std::string& hostPath,
                                                     std::string_view name) {
  std::string directory = hostDirectoryOf(hostPath);
  if (directory == lastDirectory_)
    return std::nullopt;
  int fd;
  do {
    fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return SyncFailure{std::string(name), hostPath, errno};
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    int error = errno;
    ::close(fd);
    return SyncFailure{std::string(name), hostPath, error};
  }
  lastDirectory_ = directory;
  for (const FileSystem& known : fileSystems_) {
    if (known.device == st.st_dev) {
      ::close(fd);
      return std::nullopt;
    }
  }
  fileSystems_.push_back(
      {static_cast<unsigned long>(st.st_dev), fd, std::string(name), hostPath});
  return std::nullopt;
}

std::optional<SyncFailure> WriteAhead::syncAll() {
  std::optional<SyncFailure> failure;
  for (const FileSystem& fileSystem : fileSystems_) {
    if (!failure && syncfs(fileSystem.fd) != 0)
      failure = SyncFailure{fileSystem.name, fileSystem.hostPath, errno};
  }
  closeAll();
  return failure;
}

} // namespace qb
