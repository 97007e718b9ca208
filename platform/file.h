// Files as the system uses them: raw bytes, no newline translation, one owner per
// descriptor. Every operation that can fail returns its Error (platform/error.h), and
// the caller must look: a write, a seek, a sync or a close that failed and went
// unnoticed would let a run go on as if the disk held what it does not.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/descriptor.h"
#include "platform/error.h"

namespace qb {

// No mode empties a file: a board file is changed in place or replaced whole
// (platform/replacement.h), a new one is created beside the others.
enum class OpenMode {
  read,      // an existing file, reading only
  readWrite, // an existing file, reading and writing in place, never truncated
  createNew, // created; fails when a file of that name exists
};

// A move-only open file. Reads and writes never translate bytes.
// Its descriptor closes without looking when it goes: use close() after writing.
class File {
public:
  File() = default;

  // Opens a host path; fails when the file cannot be opened in that mode (EISDIR for
  // a directory, EINVAL for anything else that is no plain file). A file opened to be
  // written is reached through a symbolic link only when linkMayBeFollowed says so
  // (Refusal::linkOfStranger otherwise).
  static Result<File> open(const std::string& hostPath, OpenMode mode);

  // Reads as many bytes as the file still holds, up to the buffer's size: how many
  // came, or the failure. A short read is the end of the file, never a failure.
  Result<size_t> read(std::span<uint8_t> buffer);
  // Appends what the file holds from where it is read to its end; on a failure `out`
  // holds what came before it.
  Status readRest(std::string& out);
  Status readRest(std::vector<uint8_t>& out);

  // Writes every byte or fails.
  Status write(std::span<const uint8_t> bytes);
  Status write(std::string_view text);
  Status seek(int64_t offset);
  // The length of the file.
  Result<int64_t> size();
  // The uid of the file's owner.
  Result<uint32_t> owner();
  // Pushes the written bytes to the disk itself, not only to the kernel.
  Status sync();
  // Closes the descriptor; fails when the system reports that written bytes may not
  // have reached the file. Closing a closed file succeeds.
  Status close();
  // Closes a file that was only read: there is nothing to learn from its close.
  void closeAfterRead();
  bool isOpen() const { return fd_.fd >= 0; }

  // The host path the file was opened under.
  std::string hostPath() const;

private:
  friend class Directory;
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  File(int fd, std::shared_ptr<const std::string> directory, std::string_view name)
      : fd_(fd), directory_(std::move(directory)), path_(name) {}
  // The failure of the call just made on this file.
  Error failure() const;
  Descriptor fd_;
  // A file opened by name in a Directory shares the directory's path and keeps its
  // name alone in path_: an open of a message builds no path that only a failure would
  // tell.
  std::shared_ptr<const std::string> directory_;
  std::string path_;
};

// A move-only open directory. Its files are opened by their names alone, so the path
// to it is not walked again for each of them.
class Directory {
public:
  Directory() = default;

  // Fails when the host path names no directory that can be read.
  static Result<Directory> open(const std::string& hostPath);

  // Opens the file `name` of this directory as File::open does. `listedRegular` is
  // for a name that this directory's own listing gave as a regular file: such a file
  // is opened without the check that keeps out what is not a plain file.
  Result<File> openFile(const std::string& name, OpenMode mode, bool listedRegular) const;
  // The descriptor, for the listing that reads the directory's entries.
  int descriptor() const { return fd_.fd; }

private:
  Directory(int fd, std::string path)
      : fd_(fd), path_(std::make_shared<const std::string>(std::move(path))) {}
  Descriptor fd_;
  std::shared_ptr<const std::string> path_; // shared by the files opened in it
};

// Removes a host file (ENOENT when there is none).
Status removeHostFile(const std::string& hostPath);
// Whether a name is taken in its directory, whatever stands there (a link that points
// nowhere included).
bool hostEntryExists(const std::string& hostPath);
bool isDirectory(const std::string& hostPath);
// A host path made absolute against the current directory, for messages that tell the
// sysop where a file is. Unchanged when it is absolute already.
std::string absoluteHostPath(const std::string& hostPath);
// `name` in directory `dir`: the name alone when the directory is "." (or empty) or
// the name is an absolute path.
std::string joinHostPath(std::string_view dir, std::string_view name);
// The directory part of a host path: "." for a bare name, "/" for the root.
std::string hostDirectoryOf(const std::string& hostPath);
// Whether a write may follow the symbolic link at `path` (relative to the directory
// `dirFd`, AT_FDCWD for the current one) and each link it leads to: every one of them
// owned by the user who runs the program or by the owner of its own directory. Ok
// for a name that is no link or is not there, and for a chain that does not end (the
// open that follows says so). Refused otherwise, for `path`: Refusal::linkOfStranger,
// naming the owner of the first link refused.
Status linkMayBeFollowed(int dirFd, const std::string& path);

// The file that a chain of symbolic links at `hostPath` ends at, for a run that is to
// replace or remove it; the path itself when it is no link. A link that points nowhere
// yet names the file it would be. Refused when the chain ends at something that is no
// regular file (Refusal::linkToNoFile) or holds a link that may not be followed
// (Refusal::linkOfStranger, see linkMayBeFollowed), failed when it does not end
// (ELOOP): what a link names is replaced or removed only when it is a board's file.
// The error is `hostPath`'s.
Result<std::string> replaceableFile(const std::string& hostPath);

// A file's mode and owner, taken before it is removed, for the file that replaces it.
struct FileOwnership {
  uint32_t mode = 0;
  uint32_t user = 0;
  uint32_t group = 0;
};
// Those of the file at `hostPath` (through links); empty when there is none.
std::optional<FileOwnership> ownershipOf(const std::string& hostPath);
// Gives the file at `hostPath` that mode, and that owner where the run may set it
// (root, or the owner itself).
Status giveOwnership(const std::string& hostPath, const FileOwnership& ownership);
// Pushes a directory's entries (a name created, renamed or removed) to the disk.
Status syncHostDirectory(const std::string& hostDir);

} // namespace qb
