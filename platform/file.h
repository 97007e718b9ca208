// Files as the system uses them: raw bytes, no newline translation, one owner per
// descriptor.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qb {

enum class OpenMode {
  read,          // an existing file, reading only
  readWrite,     // an existing file, reading and writing in place, never truncated
  append,        // an existing file, every write goes to its end
  createReplace, // created, or emptied when it exists
  createNew,     // created; fails when a file of that name exists
};

// A move-only open file. Reads and writes never translate bytes.
class File {
public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens a host path; empty when the file cannot be opened in that mode (errno then
  // tells why: EISDIR for a directory, EINVAL for anything else that is no plain
  // file).
  static std::optional<File> open(const std::string& hostPath, OpenMode mode);

  // Reads as many bytes as the file still holds, up to the buffer's size. A read that
  // fails returns what came before the failure and leaves its errno in readError().
  size_t read(std::span<uint8_t> buffer);
  // The errno of the last read that failed, 0 when none has: a short read alone does
  // not tell a failure from the end of the file.
  int readError() const { return readError_; }
  // Writes every byte or reports failure.
  bool write(std::span<const uint8_t> bytes);
  bool write(std::string_view text);
  bool seek(int64_t offset);
  int64_t size() const;
  // Pushes the written bytes to the disk itself, not only to the kernel.
  bool sync();
  void close();
  bool isOpen() const { return fd_ >= 0; }

private:
  explicit File(int fd) : fd_(fd) {}
  int fd_ = -1;
  int readError_ = 0;
};

// The whole content of a host file, or empty when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& hostPath);
bool removeHostFile(const std::string& hostPath);
bool hostFileExists(const std::string& hostPath);
bool isDirectory(const std::string& hostPath);
// A host path made absolute against the current directory, for messages.
std::string absoluteHostPath(const std::string& hostPath);

} // namespace qb
