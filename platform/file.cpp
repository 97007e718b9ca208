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

std::optional<File> File::open(const std::string& hostPath, OpenMode mode) {
  // Without O_NONBLOCK, opening a FIFO that stands where a board file should waits for
  // a writer or a reader that never comes; it is refused below like any other file
  // that is not a plain one.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
  case OpenMode::read:
    flags |= O_RDONLY;
    break;
  case OpenMode::readWrite:
    flags |= O_RDWR;
    break;
  case OpenMode::append:
    flags |= O_WRONLY | O_APPEND;
    break;
  case OpenMode::createReplace:
    flags |= O_RDWR | O_CREAT | O_TRUNC;
    break;
  case OpenMode::createNew:
    flags |= O_RDWR | O_CREAT | O_EXCL;
    break;
  }
  int fd;
  do {
    fd = ::open(hostPath.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return std::nullopt;
  struct stat st {};
  // A directory opens for reading on Linux; the board's files are never directories.
  if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return std::nullopt;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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

bool isDirectory(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string absoluteHostPath(const std::string& hostPath) {
  if (hostPath.starts_with('/'))
    return hostPath;
  std::string relative = hostPath;
  while (relative.starts_with("./"))
    relative.erase(0, 2);
  std::string current(4096, '\0');
  while (!::getcwd(current.data(), current.size())) {
    if (errno != ERANGE)
      return hostPath; // the path as the run knows it is better than none
    current.resize(current.size() * 2);
  }
  current.resize(current.find('\0'));
  if (relative.empty() || relative == ".")
    return current;
  return current + (current.ends_with('/') ? "" : "/") + relative;
}

} // namespace qb
