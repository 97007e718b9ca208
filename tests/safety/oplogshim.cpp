// A stand-in for the system's calls that change files, preloaded into a program under
// test (LD_PRELOAD), that logs each one that succeeded into the file QB_OPLOG names, so
// that a test can rebuild the disk that a power cut at any moment of the run could
// leave (powercut.h). One line a call, its fields separated by tabs, paths absolute:
//   C ino path           a file created (an open that made it)
//   W ino offset hex     bytes written into a file at that offset
//   T ino length         a file cut to a length
//   F ino                a file synced
//   D path               a directory synced
//   S path               the file system of that path synced (syncfs)
//   R from to            a rename (renameat2 without replacing included)
//   L from to            a link
//   U path               a removal
// The log's own descriptor is reached only through the real calls.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/safety/shimcalls.h"

namespace {

using qb::shim::pathOf;
using qb::shim::real;

int logFd() {
  static int fd = [] {
    const char* path = std::getenv("QB_OPLOG");
    if (!path)
      return -1;
    using Open = int (*)(int, const char*, int, ...);
    return real<Open>("openat")(AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                                0644);
  }();
  return fd;
}

void logLine(const std::string& line) {
  int fd = logFd();
  if (fd < 0)
    return;
  auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
  std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = realWrite(fd, text.data() + done, text.size() - done);
    if (n <= 0)
      return;
    done += static_cast<size_t>(n);
  }
}

std::string absolute(int dirfd, const char* path) {
  if (path[0] == '/')
    return path;
  if (dirfd != AT_FDCWD)
    return pathOf(dirfd) + "/" + path;
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : std::string(path);
}

// The inode of a regular file's descriptor; 0 for anything else.
unsigned long regularInode(int fd) {
  struct stat st {};
  if (fd <= 2 || fd == logFd() || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    return 0;
  return static_cast<unsigned long>(st.st_ino);
}

std::string hex(const void* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<const unsigned char*>(bytes)[i];
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

void logWrite(int fd, long offset, const void* bytes, ssize_t written) {
  if (written <= 0)
    return;
  if (unsigned long ino = regularInode(fd))
    logLine("W\t" + std::to_string(ino) + "\t" + std::to_string(offset) + "\t" +
            hex(bytes, static_cast<size_t>(written)));
}

int openWith(int dirfd, const char* path, int flags, mode_t mode) {
  struct stat st {};
  bool existed = fstatat(dirfd, path, &st, 0) == 0;
  using Open = int (*)(int, const char*, int, ...);
  int fd = real<Open>("openat")(dirfd, path, flags, mode);
  if (fd >= 0 && (flags & O_CREAT) && !existed)
    if (unsigned long ino = regularInode(fd))
      logLine("C\t" + std::to_string(ino) + "\t" + absolute(dirfd, path));
  return fd;
}

mode_t modeOf(int flags, va_list args) {
  return (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = modeOf(flags, args);
  va_end(args);
  return openWith(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = modeOf(flags, args);
  va_end(args);
  return openWith(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = modeOf(flags, args);
  va_end(args);
  return openWith(dirfd, path, flags, mode);
}

ssize_t write(int fd, const void* buffer, size_t size) {
  long offset = fd > 2 ? static_cast<long>(lseek(fd, 0, SEEK_CUR)) : -1;
  ssize_t n = real<ssize_t (*)(int, const void*, size_t)>("write")(fd, buffer, size);
  int error = errno;
  if (offset >= 0)
    logWrite(fd, offset, buffer, n);
  errno = error;
  return n;
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  ssize_t n = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, buffer,
                                                                           size, offset);
  int error = errno;
  logWrite(fd, static_cast<long>(offset), buffer, n);
  errno = error;
  return n;
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset) {
  return pwrite(fd, buffer, size, offset);
}

int ftruncate(int fd, off_t length) {
  int result = real<int (*)(int, off_t)>("ftruncate")(fd, length);
  int error = errno;
  if (result == 0)
    if (unsigned long ino = regularInode(fd))
      logLine("T\t" + std::to_string(ino) + "\t" + std::to_string(length));
  errno = error;
  return result;
}

int fsync(int fd) {
  int result = real<int (*)(int)>("fsync")(fd);
  int error = errno;
  if (result == 0) {
    if (unsigned long ino = regularInode(fd))
      logLine("F\t" + std::to_string(ino));
    else
      logLine("D\t" + pathOf(fd));
  }
  errno = error;
  return result;
}

int fdatasync(int fd) {
  return fsync(fd);
}

int syncfs(int fd) {
  int result = real<int (*)(int)>("syncfs")(fd);
  int error = errno;
  if (result == 0)
    logLine("S\t" + pathOf(fd));
  errno = error;
  return result;
}

int rename(const char* from, const char* to) {
  int result = real<int (*)(const char*, const char*)>("rename")(from, to);
  int error = errno;
  if (result == 0)
    logLine("R\t" + absolute(AT_FDCWD, from) + "\t" + absolute(AT_FDCWD, to));
  errno = error;
  return result;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  using Rename = int (*)(int, const char*, int, const char*, unsigned);
  int result = real<Rename>("renameat2")(fromDir, from, toDir, to, flags);
  int error = errno;
  if (result == 0)
    logLine("R\t" + absolute(fromDir, from) + "\t" + absolute(toDir, to));
  errno = error;
  return result;
}

int link(const char* from, const char* to) {
  int result = real<int (*)(const char*, const char*)>("link")(from, to);
  int error = errno;
  if (result == 0)
    logLine("L\t" + absolute(AT_FDCWD, from) + "\t" + absolute(AT_FDCWD, to));
  errno = error;
  return result;
}

int unlink(const char* path) {
  int result = real<int (*)(const char*)>("unlink")(path);
  int error = errno;
  if (result == 0)
    logLine("U\t" + absolute(AT_FDCWD, path));
  errno = error;
  return result;
}

} // extern "C"
