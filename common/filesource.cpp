#include "common/filesource.h"

#include <cerrno>
#include <cstring>

#include "common/fatal.h"
#include "common/text.h"
#include "platform/file.h"

namespace qb {
namespace {

[[noreturn]] void endUnread(std::string_view name, int error) {
  fatal(formatText("\nCould not read %.*s: %s.  Abort!\n\n",
                   static_cast<int>(name.size()), name.data(), std::strerror(error)));
}

} // namespace

void endOnReadError(const File& file, std::string_view name) {
  if (file.readError() != 0)
    endUnread(name, file.readError());
}

Bytes readAll(File& file, std::string_view name) {
  Bytes bytes(static_cast<size_t>(file.size()));
  bytes.resize(file.read(bytes));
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
    endUnread(name_, errno);
}

} // namespace qb
