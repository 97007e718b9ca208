#include "board/filesource.h"

#include <algorithm>
#include <cerrno>

#include "board/diagnostics.h"
#include "platform/boardfiles.h"
#include "platform/file.h"
#include "records/fatal.h"
#include "records/text.h"

namespace qb {

namespace {

[[noreturn]] void endUnreadAt(std::string_view name, const std::string& hostPath,
                              int error) {
  fatal(formatText("\nCould not read %.*s: %s.  Abort!\n\n",
                   static_cast<int>(name.size()), name.data(), errorText(error).c_str()),
        fileProblem(name, hostPath, error));
}

} // namespace

void endUnread(const File& file, std::string_view name, int error) {
  endUnreadAt(name, file.hostPath(), error);
}

File openForReading(BoardFiles& files, std::string_view boardName, std::string message) {
  auto file = openBoardFile(files, boardName, OpenMode::read);
  if (!file) {
    int error = errno;
    fatal(std::move(message),
          fileProblem(boardName, hostPathOf(files, boardName), error));
  }
  return std::move(*file);
}

std::optional<File> openIfPresent(BoardFiles& files, std::string_view boardName) {
  int error = 0;
  auto file = openBoardFile(files, boardName, OpenMode::read, &error);
  if (!file && error != ENOENT)
    endUnreadAt(boardName, hostPathOf(files, boardName), error);
  return file;
}

void endOnReadError(const File& file, std::string_view name) {
  if (file.readError() != 0)
    endUnread(file, name, file.readError());
}

Bytes readAll(File& file, std::string_view name) {
  auto size = file.size();
  if (!size)
    endUnread(file, name, file.error());
  Bytes bytes(static_cast<size_t>(*size));
  bytes.resize(file.read(bytes));
  endOnReadError(file, name);
  // A file that grew since its size was taken is read on to its end.
  if (!file.readRest(bytes))
    endOnReadError(file, name);
  return bytes;
}

size_t FileSource::readFile(std::span<uint8_t> out) {
  size_t got = file_.read(out);
  endOnReadError(file_, name_);
  at_ += static_cast<int64_t>(got);
  return got;
}

size_t FileSource::read(std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    if (next_ == end_) {
      // Unbuffered, or more than a block wanted: straight into the caller's bytes.
      if (out.size() - done >= block_.size())
        return done + readFile(out.subspan(done));
      next_ = 0;
      end_ = readFile(block_);
      if (end_ == 0)
        break;
    }
    size_t n = std::min(out.size() - done, end_ - next_);
    std::copy_n(block_.begin() + static_cast<ptrdiff_t>(next_), n,
                out.begin() + static_cast<ptrdiff_t>(done));
    next_ += n;
    done += n;
  }
  return done;
}

void FileSource::skip(size_t bytes) {
  size_t held = end_ - next_;
  if (bytes <= held) {
    next_ += bytes;
    return;
  }
  at_ += static_cast<int64_t>(bytes - held);
  next_ = end_ = 0;
  if (!file_.seek(at_))
    endUnread(file_, name_, file_.error());
}

} // namespace qb
