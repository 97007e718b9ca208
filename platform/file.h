// Files as the system uses them: raw bytes, no newline translation, one owner per
// descriptor. Every operation that changes a file reports whether it succeeded, and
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

namespace qb {

// No mode empties a file: a board file is changed in place or replaced whole
// (platform/replacement.h), a new one is created beside the others.
enum class OpenMode {
  read,      // an existing file, reading only
  readWrite, // an existing file, reading and writing in place, never truncated
  createNew, // created; fails when a file of that name exists
};

// A move-only open file. Reads and writes never translate bytes.
class File {
public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File(); // closes without looking: use close() after writing

  // Opens a host path; empty when the file cannot be opened in that mode (errno then
  // tells why: EISDIR for a directory, EINVAL for anything else that is no plain
  // file). A file opened to be written is reached through a symbolic link only when
  // linkMayBeFollowed says so (errno a kLinkOfStranger code otherwise).
  static std::optional<File> open(const std::string& hostPath, OpenMode mode);

  // Reads as many bytes as the file still holds, up to the buffer's size. A read that
  // fails returns what came before the failure and leaves its errno in readError().
  size_t read(std::span<uint8_t> buffer);
  // The errno of the last read that failed, 0 when none has: a short read alone does
  // not tell a failure from the end of the file.
  int readError() const { return readError_; }
  // Appends what the file holds from where it is read to its end; false when a read
  // failed, `out` then holding what came before and readError() telling why (an
  // earlier failure is forgotten: the answer is this read's).
  [[nodiscard]] bool readRest(std::string& out);
  [[nodiscard]] bool readRest(std::vector<uint8_t>& out);

  // Writes every byte or reports failure.
  [[nodiscard]] bool write(std::span<const uint8_t> bytes);
  [[nodiscard]] bool write(std::string_view text);
  [[nodiscard]] bool seek(int64_t offset);
  // The length of the file; empty when the system cannot tell it.
  [[nodiscard]] std::optional<int64_t> size();
  // The uid of the file's owner; empty when the system cannot tell it.
  [[nodiscard]] std::optional<uint32_t> owner();
  // Pushes the written bytes to the disk itself, not only to the kernel.
  [[nodiscard]] bool sync();
  // Closes the descriptor; false when the system reports that written bytes may not
  // have reached the file. Closing a closed file succeeds.
  [[nodiscard]] bool close();
  // Closes a file that was only read: there is nothing to learn from its close.
  void closeAfterRead();
  bool isOpen() const { return fd_ >= 0; }

  // The errno of the last write, seek, size, sync or close that failed.
  int error() const { return error_; }
  // The host path the file was opened under.
  std::string hostPath() const;

private:
  friend class Directory;
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  File(int fd, std::shared_ptr<const std::string> directory, std::string_view name)
      : fd_(fd), directory_(std::move(directory)), path_(name) {}
  bool failed();
  int fd_ = -1;
  int readError_ = 0;
  int error_ = 0;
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
  Directory(Directory&& other) noexcept;
  Directory& operator=(Directory&& other) noexcept;
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  ~Directory();

  // Empty when the host path names no directory that can be read (errno tells why).
  static std::optional<Directory> open(const std::string& hostPath);

  // Opens the file `name` of this directory as File::open does. `listedRegular` is
  // for a name that this directory's own listing gave as a regular file: such a file
  // is opened without the check that keeps out what is not a plain file.
  std::optional<File> openFile(const std::string& name, OpenMode mode,
                               bool listedRegular) const;
  // The descriptor, for the listing that reads the directory's entries.
  int descriptor() const { return fd_; }

private:
  Directory(int fd, std::string path)
      : fd_(fd), path_(std::make_shared<const std::string>(std::move(path))) {}
  int fd_ = -1;
  std::shared_ptr<const std::string> path_; // shared by the files opened in it
};

// Removes a host file; false (errno set) when it could not be removed.
[[nodiscard]] bool removeHostFile(const std::string& hostPath);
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
// The errno-like code of a symbolic link that ends at something other than a regular
// file (a FIFO, a device, a directory, a socket): no errno of the system says so.
inline constexpr int kLinkToNoFile = 0x10000;
// The errno-like codes of a symbolic link that a write does not follow: its owner is
// neither the user who runs the program nor the owner of the directory the link stands
// in (the rule the kernel applies in sticky directories), so that a user who may only
// add names to the board's directory cannot make a run of root write where that user
// could not. The code carries the link's owner: kLinkOfStranger for the link a file's
// name is, kDriveOfStranger for the drive_x link a board path leads through, each
// plus the owner's uid (a uid from kStrangerUids on shares the last code).
inline constexpr int kLinkOfStranger = 0x40000000;
inline constexpr int kDriveOfStranger = 0x50000000;
// The same for a commit record that another user wrote: what it says to rename over
// what is obeyed only from root, the runner or the directory's owner.
inline constexpr int kRecordOfStranger = 0x60000000;
inline constexpr uint32_t kStrangerUids = 0x0FFFFFFF;
// The system's reason for errno `error`, or the text of kLinkToNoFile or of a link of
// a stranger ("a symbolic link owned by nobody (uid 65534), neither this user nor the
// directory's owner").
std::string errorText(int error);

// Whether a write may follow the symbolic link at `path` (relative to the directory
// `dirFd`, AT_FDCWD for the current one) and each link it leads to: every one of them
// owned by the user who runs the program or by the owner of its own directory. True
// for a name that is no link or is not there. False, errno the kLinkOfStranger code of
// the first link refused, otherwise.
bool linkMayBeFollowed(int dirFd, const std::string& path);

// The file that a chain of symbolic links at `hostPath` ends at, for a run that is to
// replace or remove it; the path itself when it is no link. A link that points nowhere
// yet names the file it would be. Empty when the chain ends at something that is no
// regular file (errno kLinkToNoFile), does not end (ELOOP) or holds a link that may not
// be followed (a kLinkOfStranger code, see linkMayBeFollowed): what a link names is
// replaced or removed only when it is a board's file.
std::optional<std::string> replaceableFile(const std::string& hostPath);

// A file's mode and owner, taken before it is removed, for the file that replaces it.
struct FileOwnership {
  uint32_t mode = 0;
  uint32_t user = 0;
  uint32_t group = 0;
};
// Those of the file at `hostPath` (through links); empty when there is none.
std::optional<FileOwnership> ownershipOf(const std::string& hostPath);
// Gives the file at `hostPath` that mode, and that owner where the run may set it
// (root, or the owner itself); false (errno set) when that fails.
[[nodiscard]] bool giveOwnership(const std::string& hostPath,
                                 const FileOwnership& ownership);
// Pushes a directory's entries (a name created, renamed or removed) to the disk.
[[nodiscard]] bool syncHostDirectory(const std::string& hostDir);

} // namespace qb
