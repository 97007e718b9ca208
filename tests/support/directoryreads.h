// How often the code under test read the entries of a directory, as the kernel saw it.
#pragma once

#include <filesystem>
#include <map>

namespace qb::test {

// Watches every directory that stands below `root` (and `root` itself) when it is
// made, through inotify. A listing opens the directory and reads its entries; each
// open that is followed by a read of entries counts as one read, however many calls
// the read took. A directory opened and not read (to sync it, or to open files
// relative to it) counts nothing.
class DirectoryReads {
public:
  explicit DirectoryReads(const std::filesystem::path& root);
  ~DirectoryReads();
  DirectoryReads(const DirectoryReads&) = delete;
  DirectoryReads& operator=(const DirectoryReads&) = delete;

  // The reads since it was made.
  unsigned count();

private:
  int fd_ = -1;
  // Whether each watched directory has been opened since its entries were last read.
  std::map<int, bool> openedSinceRead_;
  unsigned reads_ = 0;
};

} // namespace qb::test
