#include "platform/file.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace qb {

File::File(File&& other) noexcept
    : fd_(other.fd_), readError_(other.readError_), error_(other.error_),
      directory_(std::move(other.directory_)), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    closeAfterRead();
    fd_ = other.fd_;
    readError_ = other.readError_;
    error_ = other.error_;
    directory_ = std::move(other.directory_);
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  closeAfterRead();
}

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

// The text of a link at `link`, read as a path from the directory that holds it.
std::string linkedPath(const std::string& link, std::string_view text) {
  std::string dir = hostDirectoryOf(link);
  if (text.starts_with('/') || dir == ".")
    return std::string(text);
  return (dir == "/" ? dir : dir + "/").append(text);
}

int strangerCode(int base, uid_t owner) {
  return base + static_cast<int>(std::min<uint32_t>(owner, kStrangerUids));
}

// The kernel's rule for links in sticky directories, applied in every directory a
// write is to follow a link in: the link's owner is the runner or the directory's.
bool mayFollow(int dirFd, const std::string& link, const struct stat& linkStat) {
  if (linkStat.st_uid == geteuid())
    return true;
  struct stat dir {};
  if (fstatat(dirFd, hostDirectoryOf(link).c_str(), &dir, 0) == 0 &&
      dir.st_uid == linkStat.st_uid)
    return true;
  errno = strangerCode(kLinkOfStranger, linkStat.st_uid);
  return false;
}

// Follows the chain of links at `path` (relative to `dirFd`) for a write; empty when a
// link of it may not be followed (errno its kLinkOfStranger code) or it does not end
// (ELOOP).
std::optional<ChainEnd> endOfChain(int dirFd, const std::string& path) {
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
      return std::nullopt;
    char target[PATH_MAX];
    ssize_t n = readlinkat(dirFd, end.path.c_str(), target, sizeof target - 1);
    if (n <= 0)
      return end;
    end.path = linkedPath(end.path, std::string_view(target, static_cast<size_t>(n)));
    end.throughLink = true;
  }
  errno = ELOOP;
  return std::nullopt;
}

bool isStrangerCode(int error) {
  return error >= kLinkOfStranger &&
         error <= kRecordOfStranger + static_cast<int>(kStrangerUids);
}

// "nobody (uid 65534)", or the uid alone for a user the system cannot name.
std::string ownerText(uint32_t uid) {
  if (uid >= kStrangerUids)
    return "a user of uid " + std::to_string(kStrangerUids) + " or more";
  std::array<char, 4096> buffer{};
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::string id = "uid " + std::to_string(uid);
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name)
    return std::string(found->pw_name) + " (" + id + ")";
  return id;
}

// Opens a file that may turn out to be anything. Without O_NONBLOCK, opening a FIFO
// that stands where a board file should waits for a writer or a reader that never
// comes; it is refused below like any other file that is not a plain one. A file to be
// written is opened without following a link first: only a name that is one (ELOOP)
// costs the walk of its chain.
int openChecked(int directoryFd, const char* path, OpenMode mode) {
  int flags = openFlags(mode) | O_CLOEXEC | O_NONBLOCK;
  int fd = openRetrying(directoryFd, path,
                        mode == OpenMode::readWrite ? flags | O_NOFOLLOW : flags);
  if (fd < 0 && errno == ELOOP && mode == OpenMode::readWrite) {
    auto end = endOfChain(directoryFd, path);
    if (!end)
      return -1;
    fd = openRetrying(directoryFd, end->path.c_str(), flags | O_NOFOLLOW);
  }
  if (fd < 0)
    return fd;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A directory opens for reading on Linux; the board's files are never
    // directories, FIFOs or devices.
    int reason = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = reason;
    return -1;
  }
  // O_NONBLOCK is the one status flag the file was opened with: no F_GETFL is needed
  // to take it away again.
  fcntl(fd, F_SETFL, 0);
  return fd;
}

std::string pathIn(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".")
    return name;
  return dir + (dir.ends_with('/') ? "" : "/") + name;
}

} // namespace

std::optional<File> File::open(const std::string& hostPath, OpenMode mode) {
  int fd = openChecked(AT_FDCWD, hostPath.c_str(), mode);
  if (fd < 0)
    return std::nullopt;
  return File(fd, hostPath);
}

Directory::Directory(Directory&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

Directory& Directory::operator=(Directory&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

Directory::~Directory() {
  if (fd_ >= 0)
    ::close(fd_);
}

std::optional<Directory> Directory::open(const std::string& hostPath) {
  std::string path = hostPath.empty() ? "." : hostPath;
  int fd = openRetrying(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  return Directory(fd, path);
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
  return File(fd, path_, name);
}

std::string File::hostPath() const {
  return directory_ ? pathIn(*directory_, path_) : path_;
}

bool File::failed() {
  error_ = errno;
  return false;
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
    if (n == 0)
      errno = ENOSPC; // a write that takes nothing has met a full device
    if (n <= 0)
      return failed();
    done += static_cast<size_t>(n);
  }
  return true;
}

bool File::write(std::string_view text) {
  return write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool File::seek(int64_t offset) {
  return lseek(fd_, offset, SEEK_SET) == offset || failed();
}

std::optional<int64_t> File::size() {
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    failed();
    return std::nullopt;
  }
  return st.st_size;
}

std::optional<uint32_t> File::owner() {
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    failed();
    return std::nullopt;
  }
  return st.st_uid;
}

bool File::sync() {
  return fsync(fd_) == 0 || failed();
}

bool File::close() {
  if (fd_ < 0)
    return true;
  int fd = fd_;
  fd_ = -1;
  // The descriptor is gone whatever close says, EINTR included: it is not retried.
  return ::close(fd) == 0 || failed();
}

void File::closeAfterRead() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
}

namespace {

template <typename Buffer> bool appendRest(File& file, Buffer& out) {
  std::array<uint8_t, 4096> block{};
  while (size_t n = file.read(block))
    out.insert(out.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(n));
  return file.readError() == 0;
}

} // namespace

bool File::readRest(std::string& out) {
  readError_ = 0;
  return appendRest(*this, out);
}

bool File::readRest(std::vector<uint8_t>& out) {
  readError_ = 0;
  return appendRest(*this, out);
}

bool removeHostFile(const std::string& hostPath) {
  return ::unlink(hostPath.c_str()) == 0;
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
  return current + (current.ends_with('/') ? "" : "/") + relative;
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

std::string errorText(int error) {
  if (error == kLinkToNoFile)
    return "a symbolic link to what is no regular file";
  if (isStrangerCode(error)) {
    int kind = error & ~static_cast<int>(kStrangerUids);
    auto uid = static_cast<uint32_t>(error - kind);
    if (kind == kRecordOfStranger)
      return "a record owned by " + ownerText(uid) +
             ", neither root, this user nor the directory's owner";
    return std::string(kind == kDriveOfStranger ? "a drive link on its way"
                                                : "a symbolic link") +
           " owned by " + ownerText(uid) +
           ", neither this user nor the directory's owner";
  }
  return std::strerror(error);
}

bool linkMayBeFollowed(int dirFd, const std::string& path) {
  return endOfChain(dirFd, path) || !isStrangerCode(errno);
}

std::optional<std::string> replaceableFile(const std::string& hostPath) {
  auto end = endOfChain(AT_FDCWD, hostPath);
  if (!end)
    return std::nullopt;
  // The name itself, whatever it is, is the run's to replace; a link's end only when
  // it is a regular file: a link to a FIFO or a device must not lose them.
  if (end->throughLink && !end->regularOrNone) {
    errno = kLinkToNoFile;
    return std::nullopt;
  }
  return std::move(end->path);
}

std::optional<FileOwnership> ownershipOf(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0)
    return std::nullopt;
  return FileOwnership{static_cast<uint32_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

bool giveOwnership(const std::string& hostPath, const FileOwnership& ownership) {
  // The owner comes first: a change of owner clears the set-id bits.
  uid_t self = geteuid();
  if ((self == 0 || self == ownership.user) &&
      chown(hostPath.c_str(), ownership.user, ownership.group) != 0 && errno != EPERM)
    return false;
  return chmod(hostPath.c_str(), ownership.mode) == 0;
}

bool syncHostDirectory(const std::string& hostDir) {
  int fd;
  do {
    fd = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return false;
  // A file system that keeps no directory data to push (EINVAL) has nothing to lose.
  bool synced = fsync(fd) == 0 || errno == EINVAL;
  int reason = errno;
  ::close(fd);
  errno = reason;
  return synced;
}

} // namespace qb
