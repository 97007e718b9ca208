// A board file as the byte source of the record readers (common/userbasereader.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/bytes.h"
#include "platform/file.h"

namespace qb {

class File;
struct BoardFiles;

// Opens a board file for reading; a file that is not there, or cannot be opened, ends
// the run with `message` and the diagnostic line of `boardName`.
File openForReading(BoardFiles& files, std::string_view boardName, std::string message);

// Ends the run when a read of the file has failed, with the file's name and the
// system's reason: a read error is never taken for the end of a file.
void endOnReadError(const File& file, std::string_view name);
// Ends the run for a read of the file that failed with errno `error`.
[[noreturn]] void endUnread(const File& file, std::string_view name, int error);

// The rest of an open file; a read that fails ends the run.
Bytes readAll(File& file, std::string_view name);

// Reads a file front to back, exactly as far as asked. A read that fails ends the run
// (endOnReadError), so fewer bytes than asked mean the end of the file.
class FileSource {
public:
  // `file` is open at its start; `name` is the board's name for it.
  FileSource(File& file, std::string_view name) : file_(file), name_(name) {}

  size_t read(std::span<uint8_t> out);
  // Moves forward; past the end of the file every read gives nothing.
  void skip(size_t bytes);

private:
  File& file_;
  std::string name_;
  int64_t at_ = 0;
};

} // namespace qb
