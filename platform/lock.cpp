#include "platform/lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <thread>

#include "platform/file.h"

namespace qb {
namespace {

constexpr std::chrono::milliseconds kPollInterval{25};

int openRetrying(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A new lock file may be written by everyone who may change the directory: the board
// is often run by several users (the board's own, root from cron), and any of them
// may be the one that makes the file.
void shareWithTheDirectory(int fd, const std::string& path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0 && fchmod(fd, 0644 | (st.st_mode & 0022)) != 0) {
    // The file keeps the mode the umask gave it; others lock it read-only.
  }
}

// Opens the lock file for writing, making it when there is none; a file that another
// user made and this one may not write is opened for reading alone, since flock needs
// no more. Sets `writable`.
int openLockFile(const std::string& path, bool& writable) {
  for (;;) {
    writable = true;
    int fd = openRetrying(path, O_RDWR | O_CREAT | O_EXCL);
    if (fd >= 0) {
      shareWithTheDirectory(fd, path);
      return fd;
    }
    if (errno != EEXIST)
      return fd;
    fd = openRetrying(path, O_RDWR);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
      writable = false;
      fd = openRetrying(path, O_RDONLY);
    }
    // A holder removed the file in between: make it again.
    if (fd >= 0 || errno != ENOENT)
      return fd;
  }
}

bool tryLock(int fd) {
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// Whether the locked descriptor is still the file under the lock's name: the holder
// before may have removed it (and another run made a new one) while this one waited.
bool stillNamed(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The text of a holder that still runs: a file that could not be written by the run
// that holds it now still names the one before.
std::string readHolder(int fd) {
  char text[256];
  ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0)
    return {};
  std::string holder(text, static_cast<size_t>(n));
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0'))
    holder.pop_back();
  char* end = nullptr;
  long pid = std::strtol(holder.c_str(), &end, 10);
  if (pid <= 0 || end == holder.c_str() ||
      (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
    return {};
  return holder;
}

} // namespace

BoardLock::BoardLock(BoardLock&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), writable_(other.writable_),
      held_(other.held_), signalName_(std::move(other.signalName_)) {
  other.fd_ = -1;
  other.held_ = false;
}

BoardLock::~BoardLock() {
  release();
}

Result<BoardLock::Outcome>
BoardLock::take(std::chrono::milliseconds wait, std::string_view command,
                const std::function<void(const std::string&)>& onBusy) {
  if (held_)
    return Outcome::taken;
  // A lock file that is a symbolic link (to a lock on another file system) is the file
  // it names, if a write may follow it: the holder's text is written there, and it is
  // that file that goes at the end. Every run resolves it alike and meets there.
  auto named = replaceableFile(path_);
  if (!named)
    return named.error();
  path_ = std::move(*named);
  auto deadline = std::chrono::steady_clock::now() + wait;
  bool told = false;
  for (;;) {
    if (fd_ < 0)
      fd_ = openLockFile(path_, writable_);
    if (fd_ < 0)
      return lastError(path_);
    if (tryLock(fd_)) {
      if (stillNamed(fd_, path_))
        break;
      // A file its holder removed: look again under the name.
      ::close(fd_);
      fd_ = -1;
      continue;
    }
    if (errno != EWOULDBLOCK)
      return lastError(path_);
    if (!told) {
      onBusy(readHolder(fd_));
      told = true;
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return Outcome::busy;
    std::this_thread::sleep_for(kPollInterval);
  }
  held_ = true;
  signalName_.emplace(path_.c_str());
  // Who holds it, for a run that has to wait: written while held, read by the others.
  if (!writable_)
    return Outcome::taken;
  std::string text = std::to_string(getpid()) + " " + std::string(command) + "\n";
  if (ftruncate(fd_, 0) == 0 && pwrite(fd_, text.data(), text.size(), 0) < 0) {
    // The text only informs; the lock holds without it.
  }
  return Outcome::taken;
}

std::string BoardLock::holder() const {
  int fd = fd_ >= 0 ? fd_ : ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  std::string text = fd >= 0 ? readHolder(fd) : std::string();
  if (fd >= 0 && fd != fd_)
    ::close(fd);
  return text;
}

void BoardLock::release() {
  if (held_) {
    signalName_.reset();
    // A removal that fails leaves an empty file behind; the next run takes it as is.
    if (unlink(path_.c_str()) != 0 && ftruncate(fd_, 0) != 0) {
      // Nothing more to do: a stale text names a run that has ended.
    }
    flock(fd_, LOCK_UN);
    held_ = false;
  }
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
}

} // namespace qb
