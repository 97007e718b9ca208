#include "platform/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstring>
#include <utility>

namespace qb {

namespace {

int openFlags(OpenMode mode) {
  switch (mode) {
  case OpenMode::read:
    return O_RDONLY;
  case OpenMode::readWrite:
    return O_RDWR;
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

// Where the chain of symbolic links at a path ends.
struct ChainEnd {
  std::string path;          // relative to the same directory as the chain's start
  bool throughLink = false;  // a link was followed to get there
  bool regularOrNone = true; // a regular file there, or nothing yet
};

// The kernel's rule for links in sticky directories, applied in every directory a
// write is to follow a link in: the link's owner is the runner or the directory's.
bool mayFollow(int dirFd, const std::string& link, const struct stat& linkStat) {
  if (linkStat.st_uid == geteuid())
    return true;
  struct stat dir {};
  return fstatat(dirFd, hostDirectoryOf(link).c_str(), &dir, 0) == 0 &&
         dir.st_uid == linkStat.st_uid;
}

// Follows the chain of links at `path` (relative to `dirFd`) for a write. Fails, for
// `path`, when a link of it may not be followed (Refusal::linkOfStranger, naming the
// link's owner) or it does not end (ELOOP).
Result<ChainEnd> endOfChain(int dirFd, const std::string& path) {
  ChainEnd end{path};
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st {};
    if (fstatat(dirFd, end.path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return end; // nothing there yet: the file the link would be
    if (!S_ISLNK(st.st_mode)) {
      end.regularOrNone = S_ISREG(st.st_mode);
      return end;
    }
    if (!mayFollow(dirFd, end.path, st))
      return refused(Refusal::linkOfStranger, path, st.st_uid);
    char target[PATH_MAX];
    ssize_t n = readlinkat(dirFd, end.path.c_str(), target, sizeof target - 1);
    if (n <= 0)
      return end;
    end.path = joinHostPath(hostDirectoryOf(end.path),
                            std::string_view(target, static_cast<size_t>(n)));
    end.throughLink = true;
  }
  return errorOf(std::errc::too_many_symbolic_link_levels, path);
}

// Opens a file that may turn out to be anything. Without O_NONBLOCK, opening a FIFO
// that stands where a board file should waits for a writer or a reader that never
// comes; it is refused below like any other file that is not a plain one. A file to be
// written is opened without following a link first: only a name that is one (ELOOP)
// costs the walk of its chain. The descriptor, or the failure for `path`.
Result<int> openChecked(int directoryFd, const std::string& path, OpenMode mode) {
  int flags = openFlags(mode) | O_CLOEXEC | O_NONBLOCK;
  int fd = openRetrying(directoryFd, path.c_str(),
                        mode == OpenMode::readWrite ? flags | O_NOFOLLOW : flags);
  if (fd < 0 && errno == ELOOP && mode == OpenMode::readWrite) {
    auto end = endOfChain(directoryFd, path);
    if (!end)
      return end.error();
    fd = openRetrying(directoryFd, end->path.c_str(), flags | O_NOFOLLOW);
  }
  if (fd < 0)
    return lastError(path);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A directory opens for reading on Linux; the board's files are never
    // directories, FIFOs or devices.
    std::errc reason =
        S_ISDIR(st.st_mode) ? std::errc::is_a_directory : std::errc::invalid_argument;
    ::close(fd);
    return errorOf(reason, path);
  }
  // O_NONBLOCK is the one status flag the file was opened with: no F_GETFL is needed
  // to take it away again.
  fcntl(fd, F_SETFL, 0);
  return fd;
}

} // namespace

Result<File> File::open(const std::string& hostPath, OpenMode mode) {
  auto fd = openChecked(AT_FDCWD, hostPath, mode);
  if (!fd)
    return fd.error();
  return File(*fd, hostPath);
}

Result<Directory> Directory::open(const std::string& hostPath) {
  std::string path = hostPath.empty() ? "." : hostPath;
  int fd = openRetrying(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return lastError(path);
  return Directory(fd, path);
}

Result<File> Directory::openFile(const std::string& name, OpenMode mode,
                                 bool listedRegular) const {
  // A regular file by the listing's word is opened with one call. O_NONBLOCK stays
  // on, where it has no effect on a regular file; should a FIFO have been put in the
  // file's place since the listing, it still cannot hang the run, and O_NOFOLLOW
  // keeps out a link put there.
  if (!listedRegular) {
    auto fd = openChecked(fd_.fd, name, mode);
    if (!fd)
      return fd.error().at(joinHostPath(*path_, name));
    return File(*fd, path_, name);
  }
  int fd = openRetrying(fd_.fd, name.c_str(),
                        openFlags(mode) | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0)
    return lastError(joinHostPath(*path_, name));
  return File(fd, path_, name);
}

std::string File::hostPath() const {
  return directory_ ? joinHostPath(*directory_, path_) : path_;
}

Error File::failure() const {
  return lastError(hostPath());
}

Result<size_t> File::read(std::span<uint8_t> buffer) {
  size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n = ::read(fd_.fd, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return failure();
    if (n == 0)
      break;
    done += static_cast<size_t>(n);
  }
  return done;
}

Status File::write(std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n == 0) // a write that takes nothing has met a full device
      return errorOf(std::errc::no_space_on_device, hostPath());
    if (n < 0)
      return failure();
    done += static_cast<size_t>(n);
  }
  return {};
}

Status File::write(std::string_view text) {
  return write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Status File::seek(int64_t offset) {
  if (lseek(fd_.fd, offset, SEEK_SET) != offset)
    return failure();
  return {};
}

Result<int64_t> File::size() {
  struct stat st {};
  if (fstat(fd_.fd, &st) != 0)
    return failure();
  return int64_t{st.st_size};
}

Result<uint32_t> File::owner() {
  struct stat st {};
  if (fstat(fd_.fd, &st) != 0)
    return failure();
  return uint32_t{st.st_uid};
}

Status File::sync() {
  if (fsync(fd_.fd) != 0)
    return failure();
  return {};
}

Status File::close() {
  if (fd_.fd < 0)
    return {};
  int fd = std::exchange(fd_.fd, -1);
  // The descriptor is gone whatever close says, EINTR included: it is not retried.
  if (::close(fd) != 0)
    return failure();
  return {};
}

void File::closeAfterRead() {
  fd_.reset();
}

namespace {

template <typename Buffer> Status appendRest(File& file, Buffer& out) {
  std::array<uint8_t, 4096> block{};
  for (;;) {
    auto got = file.read(block);
    if (!got)
      return got.error();
    if (*got == 0)
      return {};
    out.insert(out.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(*got));
  }
}

} // namespace

Status File::readRest(std::string& out) {
  return appendRest(*this, out);
}

Status File::readRest(std::vector<uint8_t>& out) {
  return appendRest(*this, out);
}

Status removeHostFile(const std::string& hostPath) {
  if (::unlink(hostPath.c_str()) != 0)
    return lastError(hostPath);
  return {};
}

bool hostEntryExists(const std::string& hostPath) {
  struct stat st {};
  return ::lstat(hostPath.c_str(), &st) == 0;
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
  return joinHostPath(current, relative);
}

std::string joinHostPath(std::string_view dir, std::string_view name) {
  if (dir.empty() || dir == "." || name.starts_with('/'))
    return std::string(name);
  std::string path(dir);
  if (path.back() != '/')
    path += '/';
  return path.append(name);
}

std::string hostDirectoryOf(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

Status linkMayBeFollowed(int dirFd, const std::string& path) {
  auto end = endOfChain(dirFd, path);
  if (!end && end.error().refusal == Refusal::linkOfStranger)
    return end.error();
  return {};
}

Result<std::string> replaceableFile(const std::string& hostPath) {
  auto end = endOfChain(AT_FDCWD, hostPath);
  if (!end)
    return end.error();
  // The name itself, whatever it is, is the run's to replace; a link's end only when
  // it is a regular file: a link to a FIFO or a device must not lose them.
  if (end->throughLink && !end->regularOrNone)
    return refused(Refusal::linkToNoFile, hostPath);
  return std::move(end->path);
}

std::optional<FileOwnership> ownershipOf(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0)
    return std::nullopt;
  return FileOwnership{static_cast<uint32_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

Status giveOwnership(const std::string& hostPath, const FileOwnership& ownership) {
  // The owner comes first: a change of owner clears the set-id bits.
  uid_t self = geteuid();
  if ((self == 0 || self == ownership.user) &&
      chown(hostPath.c_str(), ownership.user, ownership.group) != 0 && errno != EPERM)
    return lastError(hostPath);
  if (chmod(hostPath.c_str(), ownership.mode) != 0)
    return lastError(hostPath);
  return {};
}

Status syncHostDirectory(const std::string& hostDir) {
  Descriptor directory(
      openRetrying(AT_FDCWD, hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.fd < 0)
    return lastError(hostDir);
  // A file system that keeps no directory data to push (EINVAL) has nothing to lose.
  if (fsync(directory.fd) != 0 && errno != EINVAL)
    return lastError(hostDir);
  return {};
}

} // namespace qb
