/*
 * Reads board files so that a failed read is not mistaken for the end of a file: errors end the
 * run, and a short count is left to mean the end. FileSource can read ahead in blocks; its unread
 * bytes lie from next_ to end_, while at_ is the file's own position behind them, so read and skip
 * must keep the three in step.
 */
#include "board/filesource.h"

#include <algorithm>

#include "board/diagnostics.h"
#include "platform/boardfiles.h"
#include "platform/file.h"
#include "records/fatal.h"
#include "records/text.h"

namespace qb {

namespace {

[[noreturn]] void endUnreadAt(std::string_view name, const std::string& hostPath,
                              const Error& error) {
  // The length is passed along because a string_view need not end in a zero byte.
  fatal(formatText("\nCould not read %.*s: %s.  Abort!\n\n",
                   static_cast<int>(name.size()), name.data(), error.text().c_str()),
        fileProblem(name, hostPath, error));
}

} // namespace

void endUnread(std::string_view name, const Error& error) {
  endUnreadAt(name, error.path, error);
}

size_t readOrEnd(File& file, std::string_view name, std::span<uint8_t> out) {
  auto got = file.read(out);
  if (!got)
    endUnread(name, got.error());
  return *got;
}

File openForReading(BoardFiles& files, std::string_view boardName, std::string message) {
  auto file = openBoardFile(files, boardName, OpenMode::read);
  if (!file)
    fatal(std::move(message),
          fileProblem(boardName, hostPathOf(files, boardName), file.error()));
  return std::move(*file);
}

std::optional<File> openIfPresent(BoardFiles& files, std::string_view boardName) {
  auto file = openBoardFile(files, boardName, OpenMode::read);
  if (file)
    return std::move(*file);
  if (!file.error().is(std::errc::no_such_file_or_directory))
    endUnreadAt(boardName, hostPathOf(files, boardName), file.error());
  return std::nullopt;
}

Bytes readAll(File& file, std::string_view name) {
  auto size = file.size();
  if (!size)
    endUnread(name, size.error());
  Bytes bytes(static_cast<size_t>(*size));
  // Cut to the count really read, so that a file that shrank after its size was taken leaves no
  // zero bytes at the tail.
  bytes.resize(readOrEnd(file, name, bytes));
  // A file that grew since its size was taken is read on to its end.
  if (Status rest = file.readRest(bytes); !rest)
    endUnread(name, rest.error());
  return bytes;
}

size_t FileSource::readFile(std::span<uint8_t> out) {
  size_t got = readOrEnd(file_, name_, out);
  at_ += static_cast<int64_t>(got);
  return got;
}

size_t FileSource::read(std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    // The file may be read directly only when no held bytes are left, or they would be passed
    // over. Without a block both indices stay 0.
    if (next_ == end_) {
      // Unbuffered, or more than a block wanted: straight into the caller's bytes.
      if (out.size() - done >= block_.size())
        return done + readFile(out.subspan(done));
      next_ = 0;
      // Less than a block is wanted here, so block_ is not empty and a count of 0 is the end of
      // the file.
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
  // The held bytes have already moved the file. With a block of 4 and "ABC" taken from "ABCD", at_
  // is 4 and one byte is held; skip(2) gives 4 + 2 - 1 = 5, where "F" stands.
  at_ += static_cast<int64_t>(bytes - held);
  next_ = end_ = 0;
  if (Status moved = file_.seek(at_); !moved)
    endUnread(name_, moved.error());
}

} // namespace qb
