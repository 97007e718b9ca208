// A stand-in for the system's file calls, preloaded into a program under test
// (LD_PRELOAD), that makes chosen calls fail as a full disk, a failing device or a
// read-only board would, as root and as any other user alike.
//
// QB_FAULTS holds rules separated by ";", each "CALL:TEXT:ERRNO[:SKIP]": the call
// (open-create; open, any open without O_CREAT, and open-write, one of those that opens
// for writing; opendir, an open of a directory; readdir, a read of a directory's
// entries, its SKIP counting entries; read, write, fsync, syncfs (the path of the
// descriptor it syncs through), close, rename, link, unlink),
// a text that the
// file's path must contain (for rename and link, either path), the errno to fail with,
// and how many matching calls go through first. A write rule's SKIP counts bytes: that
// many go to the files it matches, the write that would pass them takes what is left
// and the next one fails, as a disk that runs full.
//
// It defines the C library's read and open itself, which a build with _FORTIFY_SOURCE
// would have the headers define inline as their checking wrappers.
#undef _FORTIFY_SOURCE
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/safety/shimcalls.h"

namespace {

using qb::shim::pathOf;
using qb::shim::real;

struct Rule {
  std::string call;
  std::string text;
  int error = 0;
  unsigned long skip = 0;
};

std::vector<Rule>& rules() {
  static std::vector<Rule> parsed = [] {
    std::vector<Rule> out;
    const char* env = std::getenv("QB_FAULTS");
    std::string_view text = env ? env : "";
    while (!text.empty()) {
      size_t end = text.find(';');
      std::string_view item = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
      std::vector<std::string> fields;
      while (true) {
        size_t colon = item.find(':');
        fields.emplace_back(item.substr(0, colon));
        if (colon == std::string_view::npos)
          break;
        item.remove_prefix(colon + 1);
      }
      if (fields.size() < 3)
        continue;
      Rule rule{fields[0], fields[1], std::atoi(fields[2].c_str()), 0};
      if (fields.size() > 3)
        rule.skip = std::strtoul(fields[3].c_str(), nullptr, 10);
      out.push_back(rule);
    }
    return out;
  }();
  return parsed;
}

std::string absolute(const char* path) {
  if (!path)
    return {};
  if (path[0] == '/')
    return path;
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : std::string(path);
}

// The rule that fails this call, if any (counting a call that it lets through).
Rule* failing(std::string_view call, const std::string& path,
              const std::string& other = {}) {
  for (Rule& rule : rules()) {
    if (rule.call != call)
      continue;
    bool matches = path.find(rule.text) != std::string::npos ||
                   (!other.empty() && other.find(rule.text) != std::string::npos);
    if (!matches)
      continue;
    if (call == "write")
      return &rule; // its budget is counted in bytes by the caller
    if (rule.skip > 0) {
      --rule.skip;
      return nullptr;
    }
    return &rule;
  }
  return nullptr;
}

int fail(const Rule* rule) {
  errno = rule->error;
  return -1;
}

int openWith(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
  std::string where = dirfd == AT_FDCWD || (path && path[0] == '/')
                          ? absolute(path)
                          : pathOf(dirfd) + "/" + path;
  bool writes = (flags & O_ACCMODE) != O_RDONLY;
  if (Rule* rule = !(flags & O_CREAT) && writes ? failing("open-write", where) : nullptr)
    return fail(rule);
  if (Rule* rule = (flags & O_DIRECTORY) ? failing("opendir", where) : nullptr)
    return fail(rule);
  if (Rule* rule = failing((flags & O_CREAT) ? "open-create" : "open", where))
    return fail(rule);
  using Open = int (*)(int, const char*, int, ...);
  return real<Open>(name)(dirfd, path, flags, mode);
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  return openWith("openat", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  return openWith("openat", AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  return openWith("openat", dirfd, path, flags, mode);
}

// The programs read a directory's entries with readdir; its calls into the kernel
// (getdents) are glibc's own and cannot be reached from here.
dirent* readdir(DIR* dir) {
  if (Rule* rule = failing("readdir", pathOf(dirfd(dir)))) {
    fail(rule);
    return nullptr;
  }
  return real<dirent* (*)(DIR*)>("readdir")(dir);
}

dirent64* readdir64(DIR* dir) {
  if (Rule* rule = failing("readdir", pathOf(dirfd(dir)))) {
    fail(rule);
    return nullptr;
  }
  return real<dirent64* (*)(DIR*)>("readdir64")(dir);
}

ssize_t read(int fd, void* buffer, size_t size) {
  if (Rule* rule = failing("read", pathOf(fd)))
    return fail(rule);
  return real<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
  auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
  if (fd <= 2)
    return realWrite(fd, buffer, size);
  Rule* rule = failing("write", pathOf(fd));
  if (!rule)
    return realWrite(fd, buffer, size);
  if (rule->skip == 0)
    return fail(rule);
  size_t allowed = size < rule->skip ? size : rule->skip;
  ssize_t n = realWrite(fd, buffer, allowed);
  if (n > 0)
    rule->skip -= static_cast<unsigned long>(n);
  return n;
}

int fsync(int fd) {
  if (Rule* rule = failing("fsync", pathOf(fd)))
    return fail(rule);
  return real<int (*)(int)>("fsync")(fd);
}

int syncfs(int fd) {
  if (Rule* rule = failing("syncfs", pathOf(fd)))
    return fail(rule);
  return real<int (*)(int)>("syncfs")(fd);
}

int close(int fd) {
  Rule* rule = fd > 2 ? failing("close", pathOf(fd)) : nullptr;
  int result = real<int (*)(int)>("close")(fd);
  return rule ? fail(rule) : result;
}

int rename(const char* from, const char* to) {
  if (Rule* rule = failing("rename", absolute(from), absolute(to)))
    return fail(rule);
  return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int link(const char* from, const char* to) {
  if (Rule* rule = failing("link", absolute(from), absolute(to)))
    return fail(rule);
  return real<int (*)(const char*, const char*)>("link")(from, to);
}

int unlink(const char* path) {
  if (Rule* rule = failing("unlink", absolute(path)))
    return fail(rule);
  return real<int (*)(const char*)>("unlink")(path);
}

} // extern "C"
