// The board's file names on a host that tells letter case apart.
//
// The board's texts name files the DOS way (C:\MSGS\1\12.MSG) and its own file system
// ignores letter case. Here a backslash means "/", a drive letter X: means the entry
// "drive_x" of the current directory when there is one (a link to the directory that
// the DOS emulator mounts as that drive) and the root directory otherwise, and every
// component is matched without regard to case: the exact spelling first, then one
// cached read of its directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file.h"

namespace qb {

struct DirectoryListing {
  // Folded name -> the name as it stands in the directory.
  std::unordered_map<std::string, std::string> byFoldedName;
  // Ordinary files that a search may yield (no directories, no hidden files).
  std::vector<std::string> plainFiles;
};

struct BoardFiles {
  std::unordered_map<std::string, DirectoryListing> listings;
  unsigned directoryReads = 0; // how often a directory was read; tests watch it
};

// The host spelling of a board path text: backslashes become "/", a drive letter is
// mapped as described above. Letter case is left as it stands.
std::string hostPathOf(BoardFiles& files, std::string_view boardText);

// The drive letter, in upper case, of a board text whose drive no entry drive_x of the
// current directory maps (the text then stands for a path below the root directory);
// empty for a text without a drive letter and for a mapped one.
std::optional<char> unmappedDrive(BoardFiles& files, std::string_view boardText);

// The host path of an existing file or directory matched without regard to case,
// or empty when there is none.
std::optional<std::string> findExisting(BoardFiles& files, std::string_view boardText);

// The host path under which a file is to be created or replaced: the existing file's
// own spelling when one matches in any case, else the given name in the (matched)
// directory. Never makes a second file that differs only in case.
std::string pathForCreate(BoardFiles& files, std::string_view boardText);

// Opens an existing board file, matched in any case. When it cannot be opened, errno
// and `error` (if given) tell why: ENOENT when there is no such file.
std::optional<File> openBoardFile(BoardFiles& files, std::string_view boardText,
                                  OpenMode mode, int* error = nullptr);
// Removes a board file matched in any case; false (errno set, ENOENT when there is
// none) when it could not be removed.
[[nodiscard]] bool removeBoardFile(BoardFiles& files, std::string_view boardText);

// Reads a directory afresh (it may have changed since) and keeps it for later matches.
const DirectoryListing& readDirectory(BoardFiles& files, const std::string& hostDir);
// The directory as it was last read, or read now when it was not yet.
const DirectoryListing& cachedListing(BoardFiles& files, const std::string& hostDir);

// Tells the cache about a file this process created or removed.
void noteCreated(BoardFiles& files, const std::string& hostPath);
void noteRemoved(BoardFiles& files, const std::string& hostPath);

} // namespace qb
