#include "common/filesource.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "common/diagnostics.h"
#include "common/fatal.h"
#include "common/text.h"
#include "platform/boardfiles.h"
#include "platform/file.h"

namespace qb {

void endUnread(const File& file, std::string_view name, int error) {
  fatal(formatText("\nCould not read %.*s: %s.  Abort!\n\n",
                   static_cast<int>(name.size()), name.data(), std::strerror(error)),
        fileProblem(name, file.hostPath(), error));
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
  std::array<uint8_t, 4096> more{};
  while (size_t n = file.read(more))
    bytes.insert(bytes.end(), more.begin(), more.begin() + static_cast<ptrdiff_t>(n));
  endOnReadError(file, name);
  return bytes;
}

size_t FileSource::read(std::span<uint8_t> out) {
  size_t got = file_.read(out);
  endOnReadError(file_, name_);
  at_ += static_cast<int64_t>(got);
  return got;
}

void FileSource::skip(size_t bytes) {
  at_ += static_cast<int64_t>(bytes);
  if (!file_.seek(at_))
    endUnread(file_, name_, file_.error());
}

} // namespace qb
