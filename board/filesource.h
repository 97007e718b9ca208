// A board file as the byte source of the record readers (records/userbasereader.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "records/bytes.h"

namespace qb {

class File;
struct BoardFiles;

// Opens a board file for reading; a file that is not there, or cannot be opened, ends
// the run with `message` and the diagnostic line of `boardName`.
File openForReading(BoardFiles& files, std::string_view boardName, std::string message);

// Opens a board file that may be absent: empty only when it does not exist.
// One that is there and cannot be opened ends the run as a read that fails does, with
// the file's name, its path and the system's reason: it is not taken for none.
std::optional<File> openIfPresent(BoardFiles& files, std::string_view boardName);

// Reads from the file as File::read does; a read that fails ends the run, with the
// file's name and the system's reason: a read error is never taken for the end of a
// file.
size_t readOrEnd(File& file, std::string_view name, std::span<uint8_t> out);
// Ends the run for a read of the file `name` that failed with `error` (of its path).
[[noreturn]] void endUnread(std::string_view name, const Error& error);

// The rest of an open file; a read that fails ends the run.
Bytes readAll(File& file, std::string_view name);

// Reads a file front to back, exactly as far as asked, or in blocks when the records
// wanted are many and small: a walk through USERBASE.CTL then costs a read per block,
// not two calls per user. A read that fails ends the run (readOrEnd), so fewer
// bytes than asked mean the end of the file.
class FileSource {
public:
  static constexpr size_t kWalkBlock = size_t{64} * 1024;

  // `file` is open at its start; `name` is the board's name for it. With a block size
  // the file is read ahead that far; a skip within the block read costs no call.
  FileSource(File& file, std::string_view name, size_t block = 0)
      : file_(file), name_(name), block_(block, 0) {}

  size_t read(std::span<uint8_t> out);
  // Moves forward; past the end of the file every read gives nothing.
  void skip(size_t bytes);

private:
  size_t readFile(std::span<uint8_t> out);

  File& file_;
  std::string name_;
  int64_t at_ = 0; // where the file stands: behind the bytes read ahead
  Bytes block_;    // the bytes read ahead, from `next_` on
  size_t next_ = 0;
  size_t end_ = 0;
};

} // namespace qb
