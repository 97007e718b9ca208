#include "platform/replacement.h"

#include <cerrno>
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
  std::string prefix = (dir == "/" ? std::string("/") : dir + "/") + ".quillbox-" +
                       std::to_string(getpid()) + "-";
  // The interrupt handler learns the name before the file exists, so there is no
  // moment in which an interrupt could leave it behind. The process id in the name
  // keeps it clear of another run's file; a name taken already (left by a run that
  // was killed) is passed over.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = prefix + std::to_string(attempt);
    setInterruptTempFile(path.c_str());
    // A plain create, so the board (perhaps another user) gets the usual mode.
    if (auto file = File::open(path, OpenMode::createNew))
      return Replacement(std::move(*file), path, targetHostPath);
    if (errno != EEXIST)
      break;
  }
  setInterruptTempFile(nullptr);
  return std::nullopt;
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
