// The board's file names on a host that tells letter case apart.
//
// The board's texts name files the DOS way (C:\MSGS\1\12.MSG) and its own file system
// ignores letter case. Here a backslash means "/", a drive letter X: means the entry
// "drive_x" of the current directory when there is one (a link to the directory that
// the DOS emulator mounts as that drive) and the root directory otherwise, and every
// component is matched without regard to case: the exact spelling first, then the
// name in upper and in lower case (the spellings DOS boards have), and only then one
// read of its directory.
//
// A message directory is read once per area, by the search for its message range;
// the area's files are then matched and opened from that listing. At most two
// listings are kept: the area in hand and the directory a name was last matched in
// (the netmail directory while forwarding writes into it).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file.h"

namespace qb {

// An entry of a listing other than a message file.
struct ListedName {
  std::string name;     // as it stands in the directory
  bool regular = false; // a regular file by the directory's own word
  bool plain = false;   // an ordinary file that a search may yield (no hidden file)
};

// The message files "N.msg" that a directory holds (N a number 0-65535 written
// without leading zeros, the extension in any case): one bit per number for each of
// the eight spellings of the extension, so that thousands of messages cost no string
// each. Only regular files are kept here.
struct NumberedFiles {
  static constexpr size_t kSpellings = 8;
  static constexpr size_t kWords = 65536 / 64;
  std::array<std::vector<uint64_t>, kSpellings> bits; // empty while unused

  bool has(size_t spelling, uint16_t number) const;
  void set(size_t spelling, uint16_t number, bool present);
};

struct DirectoryListing {
  std::string key;     // the directory as it was asked for, no trailing "/"
  std::string hostDir; // the directory as it stands on disk
  bool isArea = false; // read by the search for an area's message range
  Directory directory; // the area's files are opened relative to it
  NumberedFiles numbered;
  // Every other entry, by its name with A-Z folded onto a-z.
  std::unordered_map<std::string, ListedName> named;
};

struct BoardFiles {
  std::vector<DirectoryListing> listings; // at most two, as said above
  // Where each drive letter leads, found once per run, and the refusal of each drive
  // whose entry is a link that a write may not follow (see linkMayBeFollowed):
  // Refusal::driveOfStranger for the drive's path, naming the link's owner. Only the
  // refused drives are kept, so that a write's check costs nothing on a board that has
  // none (every message the scan opens is checked).
  std::array<std::optional<std::string>, 26> drives;
  std::vector<Error> driveRefusals;
};

// The host spelling of a board path text: backslashes become "/", a drive letter is
// mapped as described above. Letter case is left as it stands.
std::string hostPathOf(BoardFiles& files, std::string_view boardText);

// The drive letter, in upper case, of a board text whose drive no entry drive_x of the
// current directory maps (the text then stands for a path below the root directory);
// empty for a text without a drive letter and for a mapped one.
std::optional<char> unmappedDrive(BoardFiles& files, std::string_view boardText);

// The refusal of a write to `hostPath` that leads through a drive_x link which a write
// may not follow (Refusal::driveOfStranger for `hostPath`), or none. Only the drives
// that a board text of the run has named are known: the others lead nowhere yet.
std::optional<Error> driveRefusal(const BoardFiles& files, std::string_view hostPath);

// The host path of an existing file or directory matched without regard to case,
// or empty when there is none.
std::optional<std::string> findExisting(BoardFiles& files, std::string_view boardText);

// The host path under which a file is to be created or replaced: the existing file's
// own spelling when one matches in any case, else the given name in the (matched)
// directory. Never makes a second file that differs only in case.
std::string pathForCreate(BoardFiles& files, std::string_view boardText);

// Opens an existing board file, matched in any case; ENOENT when there is no such
// file. A file opened to be written refuses a drive_x link on its way that a write may
// not follow (Refusal::driveOfStranger), as the opens of a message, the creation of a
// numbered file and the removal of a board file do: reading through it is left free.
Result<File> openBoardFile(BoardFiles& files, std::string_view boardText, OpenMode mode);
// Message `number` of a directory whose listing is kept (`hostDir` as the listing's
// key or host path have it), opened by the name the listing holds (".msg" before the
// other spellings of the extension) relative to the directory, without a path built
// or walked. Empty when the listing cannot tell (no such listing kept, or the number
// is not among its regular message files); the caller then opens the file by its
// board name, which finds what else may stand there.
std::optional<Result<File>> openListedMessage(BoardFiles& files, std::string_view hostDir,
                                              uint16_t number, OpenMode mode);

// Removes a board file matched in any case (ENOENT when there is none).
Status removeBoardFile(BoardFiles& files, std::string_view boardText);

// Reads a directory (a host path, matched in any case) afresh, since it may have
// changed, and keeps it as the listing of the area in hand in place of the one
// before. Null when there is no such directory; fails for one that is there but could
// not be opened or read (a read error of its entries included).
Result<const DirectoryListing*> readAreaDirectory(BoardFiles& files,
                                                  const std::string& hostDir);
// Reads a directory afresh and keeps it for later matches; a directory that cannot be
// read lists nothing.
const DirectoryListing& readDirectory(BoardFiles& files, const std::string& hostDir);
// The directory as it was last read, or read now when it is not kept.
const DirectoryListing& cachedListing(BoardFiles& files, const std::string& hostDir);
// The names of a listing's ordinary files that a search may yield (no directories, no
// hidden files), message files included, in no order that means anything.
std::vector<std::string> plainFileNames(const DirectoryListing& listing);

// Tells the listings about a file this process created or removed.
void noteCreated(BoardFiles& files, const std::string& hostPath);
void noteRemoved(BoardFiles& files, const std::string& hostPath);

// The number of a message file named "N.msg" as NumberedFiles keeps it, and the
// spelling of its extension (0 for ".msg" to 7 for ".MSG"); empty for any other name.
struct NumberedName {
  uint16_t number = 0;
  size_t spelling = 0;
};
std::optional<NumberedName> numberedName(std::string_view name);
// The name of message `number` whose extension has the given spelling.
std::string numberedFileName(uint16_t number, size_t spelling);

} // namespace qb
