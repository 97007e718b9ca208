#include "platform/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

File::File(File&& other) noexcept : fd_(other.fd_), readError_(other.readError_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    readError_ = other.readError_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  close();
}

namespace {

int openFlags(OpenMode mode) {
  switch (mode) {
  case OpenMode::read:
    return O_RDONLY;
  case OpenMode::readWrite:
    return O_RDWR;
  case OpenMode::append:
    return O_WRONLY | O_APPEND;
  case OpenMode::createReplace:
    return O_RDWR | O_CREAT | O_TRUNC;
  case OpenMode::createNew:
    return O_RDWR | O_CREAT | O_EXCL;
  }
  return O_RDONLY;
}

int openRetrying(int directoryFd, const char* path, int flags) {
  int fd;
  do {
    fd = ::openat(directoryFd, path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens a file that may turn out to be anything. Without O_NONBLOCK, opening a FIFO
// that stands where a board file should waits for a writer or a reader that never
// comes; it is refused like any other file that is not a plain one, and so is a
// directory, which opens for reading on Linux.
int openChecked(int directoryFd, const char* path, OpenMode mode) {
  int flags = openFlags(mode) | O_CLOEXEC;
  int fd = openRetrying(directoryFd, path, flags | O_NONBLOCK);
  if (fd < 0)
    return fd;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  // The status flags are known from the open: setting them without O_NONBLOCK needs
  // no F_GETFL first.
  fcntl(fd, F_SETFL, flags & O_APPEND);
  return fd;
}

} // namespace

std::optional<File> File::open(const std::string& hostPath, OpenMode mode) {
  int fd = openChecked(AT_FDCWD, hostPath.c_str(), mode);
  if (fd < 0)
    return std::nullopt;
  return File(fd);
}

Directory::Directory(Directory&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

Directory& Directory::operator=(Directory&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Directory::~Directory() {
  if (fd_ >= 0)
    ::close(fd_);
}

std::optional<Directory> Directory::open(const std::string& hostPath) {
  int fd = openRetrying(AT_FDCWD, hostPath.empty() ? "." : hostPath.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  return Directory(fd);
}

std::optional<File> Directory::openFile(const std::string& name, OpenMode mode,
                                        bool listedRegular) const {
  // A regular file by the listing's word is opened with one call. O_NONBLOCK stays
  // on, where it has no effect on a regular file; should a FIFO have been put in the
  // file's place since the listing, it still cannot hang the run, and O_NOFOLLOW
  // keeps out a link put there.
  int fd = listedRegular
               ? openRetrying(fd_, name.c_str(),
                              openFlags(mode) | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW)
               : openChecked(fd_, name.c_str(), mode);
  if (fd < 0)
    return std::nullopt;
  return File(fd);
}

size_t File::read(std::span<uint8_t> buffer) {
  size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n = ::read(fd_, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      readError_ = errno;
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool File::write(std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool File::write(std::string_view text) {
  return write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool File::seek(int64_t offset) {
  return lseek(fd_, offset, SEEK_SET) == offset;
}

int64_t File::size() const {
  struct stat st {};
  if (fstat(fd_, &st) != 0)
    return 0;
  return st.st_size;
}

bool File::sync() {
  return fsync(fd_) == 0;
}

void File::close() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
}

std::optional<std::string> readWholeFile(const std::string& hostPath) {
  auto file = File::open(hostPath, OpenMode::read);
  if (!file)
    return std::nullopt;
  std::string text(static_cast<size_t>(file->size()), '\0');
  size_t n = file->read(std::span(reinterpret_cast<uint8_t*>(text.data()), text.size()));
  text.resize(n);
  return text;
}

bool removeHostFile(const std::string& hostPath) {
  return ::unlink(hostPath.c_str()) == 0;
}

bool hostFileExists(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0;
}

} // namespace qb
