#include "tests/support/directoryreads.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace qb::test {

namespace fs = std::filesystem;

DirectoryReads::DirectoryReads(const fs::path& root)
    : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0)
    throw std::runtime_error(std::string("inotify_init1: ") + std::strerror(errno));
  auto watch = [&](const fs::path& dir) {
    int wd = inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_ACCESS | IN_ONLYDIR);
    if (wd < 0)
      throw std::runtime_error("inotify_add_watch " + dir.string() + ": " +
                               std::strerror(errno));
    openedSinceRead_[wd] = false;
  };
  watch(root);
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_directory() && !entry.is_symlink())
      watch(entry.path());
  // The walk above read every directory: only what comes after it counts.
  count();
  reads_ = 0;
}

DirectoryReads::~DirectoryReads() {
  close(fd_);
}

unsigned DirectoryReads::count() {
  alignas(inotify_event) std::array<char, 16384> buffer{};
  for (;;) {
    ssize_t got = read(fd_, buffer.data(), buffer.size());
    if (got <= 0)
      break;
    for (ssize_t at = 0; at < got;) {
      inotify_event event{};
      std::memcpy(&event, buffer.data() + at, sizeof event);
      at += static_cast<ssize_t>(sizeof event + event.len);
      if ((event.mask & IN_Q_OVERFLOW) != 0)
        throw std::runtime_error("inotify: events were lost");
      // Events of the files inside a directory carry their name; the directory's own
      // carry none.
      if (event.len != 0 || (event.mask & IN_ISDIR) == 0)
        continue;
      bool& opened = openedSinceRead_[event.wd];
      if ((event.mask & IN_OPEN) != 0)
        opened = true;
      if ((event.mask & IN_ACCESS) != 0 && opened) {
        opened = false;
        ++reads_;
      }
    }
  }
  return reads_;
}

} // namespace qb::test
