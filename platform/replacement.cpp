#include "platform/replacement.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/interrupt.h"

namespace qb {
namespace {

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void syncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  fsync(fd);
  ::close(fd);
}

} // namespace

Replacement::Replacement(File file, std::string tempPath, std::string targetPath)
    : file_(std::move(file)), tempPath_(std::move(tempPath)),
      targetPath_(std::move(targetPath)) {}

Replacement::Replacement(Replacement&& other) noexcept
    : file_(std::move(other.file_)), tempPath_(std::move(other.tempPath_)),
      targetPath_(std::move(other.targetPath_)), ok_(other.ok_), done_(other.done_) {
  other.done_ = true;
}

std::optional<Replacement> Replacement::begin(const std::string& targetHostPath) {
  std::string dir = directoryOf(targetHostPath);
  std::string pattern = (dir == "/" ? std::string("/") : dir + "/") + ".quillbox-XXXXXX";
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  // The board may read the file under another user: give it the mode a plain create
  // would give, not the private mode of a temporary file.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  ::close(fd);
  setInterruptTempFile(pattern.c_str());
  auto file = File::open(pattern, OpenMode::createReplace);
  if (!file) {
    unlink(pattern.c_str());
    setInterruptTempFile(nullptr);
    return std::nullopt;
  }
  return Replacement(std::move(*file), pattern, targetHostPath);
}

Replacement::~Replacement() {
  if (done_)
    return;
  file_.close();
  unlink(tempPath_.c_str());
  setInterruptTempFile(nullptr);
}

bool Replacement::write(std::span<const uint8_t> bytes) {
  ok_ = ok_ && file_.write(bytes);
  return ok_;
}

bool Replacement::commit() {
  if (done_)
    return false;
  bool synced = ok_ && file_.sync();
  file_.close();
  done_ = true;
  bool renamed = synced && std::rename(tempPath_.c_str(), targetPath_.c_str()) == 0;
  if (!renamed)
    unlink(tempPath_.c_str());
  setInterruptTempFile(nullptr);
  if (renamed)
    syncDirectory(directoryOf(targetPath_));
  return renamed;
}

} // namespace qb
