#include "platform/boardfiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <memory>

#include "platform/dirstream.h"
#include "records/names.h"

namespace qb {
namespace {

constexpr size_t kKeptListings = 2;
constexpr std::string_view kExtension = "msg";

// Splits "a/b/c" into its directory "a/b" and its last component "c", both parts of
// the text given.
std::pair<std::string_view, std::string_view> splitLast(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos)
    return {".", path};
  if (slash == 0)
    return {"/", path.substr(1)};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// One key per directory, however its path text ends.
std::string_view directoryKey(std::string_view hostDir) {
  std::string_view key = hostDir.empty() ? "." : hostDir;
  while (key.size() > 1 && key.back() == '/')
    key.remove_suffix(1);
  return key;
}

std::string upperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// The spellings tried before a directory is read: as given, in upper and in lower
// case, the ones a DOS board's files have.
std::vector<std::string> spellingsOf(std::string_view name) {
  std::vector<std::string> spellings{std::string(name)};
  for (std::string other : {upperName(name), foldName(name)})
    if (std::find(spellings.begin(), spellings.end(), other) == spellings.end())
      spellings.push_back(std::move(other));
  return spellings;
}

// The listing of a directory when one is kept, made the most recently used.
DirectoryListing* keptListing(BoardFiles& files, std::string_view dir) {
  std::string_view key = directoryKey(dir);
  auto& kept = files.listings;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (kept[i].key != key && kept[i].hostDir != key)
      continue;
    if (i + 1 != kept.size())
      std::swap(kept[i], kept.back());
    return &kept.back();
  }
  return nullptr;
}

std::optional<ListedName> lookup(const DirectoryListing& listing, std::string_view name) {
  if (auto numbered = numberedName(name)) {
    // The spelling asked for first, as an exact match would find it.
    if (listing.numbered.has(numbered->spelling, numbered->number))
      return ListedName{std::string(name), true, true};
    for (size_t s = 0; s < NumberedFiles::kSpellings; ++s)
      if (listing.numbered.has(s, numbered->number))
        return ListedName{numberedFileName(numbered->number, s), true, true};
  }
  auto it = listing.named.find(foldName(name));
  if (it == listing.named.end())
    return std::nullopt;
  return it->second;
}

// A miss of a message file in a listing at hand is final: every message file of the
// directory is in it, and this process tells it of those it makes. Other names may
// have come since (a state file replaced by a rename), so they are looked for again.
bool listingIsFinalFor(std::string_view name) {
  return numberedName(name).has_value();
}

void addEntry(DirectoryListing& listing, int dirFd, const dirent& entry) {
  std::string_view name = entry.d_name;
  bool regular = entry.d_type == DT_REG;
  bool plain = regular;
  if (entry.d_type == DT_UNKNOWN || entry.d_type == DT_LNK) {
    struct stat st {};
    if (fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      regular = S_ISREG(st.st_mode);
      // A link to a regular file is an ordinary file too, but is opened with the check.
      plain =
          regular || (S_ISLNK(st.st_mode) && fstatat(dirFd, entry.d_name, &st, 0) == 0 &&
                      S_ISREG(st.st_mode));
    }
  }
  if (regular)
    if (auto numbered = numberedName(name)) {
      listing.numbered.set(numbered->spelling, numbered->number, true);
      return;
    }
  listing.named.emplace(foldName(name), ListedName{std::string(name), regular,
                                                   plain && !name.starts_with('.')});
}

Result<DirectoryListing> listDirectory(const std::string& key, const std::string& hostDir,
                                       bool isArea) {
  auto directory = Directory::open(hostDir);
  if (!directory)
    return directory.error();
  // The entries are read through a descriptor of their own; the directory's stays
  // open for the files.
  int readFd = fcntl(directory->descriptor(), F_DUPFD_CLOEXEC, 0);
  if (readFd < 0)
    return lastError(hostDir);
  DirStream dir(fdopendir(readFd));
  if (!dir) {
    Error error = lastError(hostDir);
    ::close(readFd);
    return error;
  }
  DirectoryListing listing;
  listing.key = std::string(directoryKey(key));
  listing.hostDir = std::string(directoryKey(hostDir));
  listing.isArea = isArea;
  for (;;) {
    // A read error is no end of the entries: a listing cut short would lose messages.
    errno = 0;
    dirent* entry = readdir(dir.get());
    if (!entry) {
      if (errno != 0)
        return lastError(hostDir);
      break;
    }
    std::string_view name = entry->d_name;
    if (name != "." && name != "..")
      addEntry(listing, directory->descriptor(), *entry);
  }
  listing.directory = std::move(*directory);
  return listing;
}

// Keeps a new listing in place of the oldest. An area's listing also replaces the
// area before it: its messages are done with.
DirectoryListing& keep(BoardFiles& files, DirectoryListing listing) {
  std::erase_if(files.listings, [&](const DirectoryListing& old) {
    return old.hostDir == listing.hostDir || (listing.isArea && old.isArea);
  });
  if (files.listings.size() >= kKeptListings)
    files.listings.erase(files.listings.begin());
  files.listings.push_back(std::move(listing));
  return files.listings.back();
}

// What is known of the entry `name` of directory `dir` without reading the directory:
// from the listing at hand, or in one of the usual spellings.
struct QuickMatch {
  bool decided = false;
  std::optional<std::string> path; // the entry's host path; empty for none
};

QuickMatch matchWithoutReading(BoardFiles& files, std::string_view dir,
                               std::string_view name) {
  if (DirectoryListing* listing = keptListing(files, dir)) {
    if (auto hit = lookup(*listing, name))
      return {true, joinHostPath(listing->hostDir, hit->name)};
    if (listingIsFinalFor(name))
      return {true, std::nullopt};
  }
  for (const std::string& spelling : spellingsOf(name)) {
    std::string path = joinHostPath(dir, spelling);
    if (hostEntryExists(path))
      return {true, path};
  }
  return {};
}

// The entry `name` of directory `dir` in any case, as a host path: from the listing
// at hand, else in one of the usual spellings, else from a read of the directory.
std::optional<std::string> matchInDirectory(BoardFiles& files, const std::string& dir,
                                            std::string_view name) {
  if (QuickMatch quick = matchWithoutReading(files, dir, name); quick.decided)
    return quick.path;
  DirectoryListing* listing = keptListing(files, dir);
  if (!listing) {
    auto read = listDirectory(dir, dir, false);
    if (!read)
      return std::nullopt;
    listing = &keep(files, std::move(*read));
  }
  if (auto hit = lookup(*listing, name))
    return joinHostPath(listing->hostDir, hit->name);
  return std::nullopt;
}

// Resolves every component of a host path without regard to case.
std::optional<std::string> resolveHostPath(BoardFiles& files, const std::string& path) {
  auto [dir, name] = splitLast(path);
  if (!name.empty()) {
    // Mostly only the file's own name is spelt otherwise than it stands.
    if (QuickMatch quick = matchWithoutReading(files, dir, name); quick.decided)
      return quick.path;
  } else if (hostEntryExists(path)) {
    return path;
  }
  std::string current = path.starts_with('/') ? "/" : ".";
  size_t pos = 0;
  while (pos < path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos)
      end = path.size();
    std::string_view part(path.data() + pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".")
      continue;
    if (part == "..") {
      current = joinHostPath(current, "..");
      continue;
    }
    auto next = matchInDirectory(files, current, part);
    if (!next)
      return std::nullopt;
    current = *next;
  }
  return current;
}

bool hasDriveLetter(std::string_view text) {
  return text.size() >= 2 && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

const std::string& driveEntry(BoardFiles& files, char letter) {
  auto index = static_cast<size_t>(foldName(std::string(1, letter))[0] - 'a');
  auto& drive = files.drives[index];
  if (!drive) {
    std::string entry = "drive_" + foldName(std::string(1, letter));
    drive = matchInDirectory(files, ".", entry).value_or("");
    if (!drive->empty())
      if (Status followed = linkMayBeFollowed(AT_FDCWD, *drive); !followed)
        files.driveRefusals.push_back(
            refused(Refusal::driveOfStranger, *drive, followed.error().owner));
  }
  return *drive;
}

// The refusal of a write to `hostPath` in that mode, if there is one.
std::optional<Error> refusedForWrite(const BoardFiles& files, std::string_view hostPath,
                                     OpenMode mode = OpenMode::readWrite) {
  if (mode == OpenMode::read)
    return std::nullopt;
  return driveRefusal(files, hostPath);
}

} // namespace

std::optional<Error> driveRefusal(const BoardFiles& files, std::string_view hostPath) {
  for (const Error& refusal : files.driveRefusals) {
    const std::string& drive = refusal.path;
    if (hostPath.starts_with(drive) && hostPath.substr(drive.size()).starts_with('/'))
      return refusal.at(std::string(hostPath));
  }
  return std::nullopt;
}

bool NumberedFiles::has(size_t spelling, uint16_t number) const {
  const std::vector<uint64_t>& set = bits[spelling];
  return !set.empty() && (set[number / 64] >> (number % 64) & 1) != 0;
}

void NumberedFiles::set(size_t spelling, uint16_t number, bool present) {
  std::vector<uint64_t>& set = bits[spelling];
  if (set.empty()) {
    if (!present)
      return;
    set.assign(kWords, 0);
  }
  uint64_t bit = uint64_t{1} << (number % 64);
  set[number / 64] = present ? set[number / 64] | bit : set[number / 64] & ~bit;
}

std::optional<NumberedName> numberedName(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 5 ||
      name.size() != dot + 1 + kExtension.size() || (name[0] == '0' && dot > 1))
    return std::nullopt;
  uint32_t number = 0;
  for (size_t i = 0; i < dot; ++i) {
    if (name[i] < '0' || name[i] > '9')
      return std::nullopt;
    number = number * 10 + static_cast<uint32_t>(name[i] - '0');
  }
  if (number > 65535)
    return std::nullopt;
  size_t spelling = 0;
  for (size_t k = 0; k < kExtension.size(); ++k) {
    char c = name[dot + 1 + k];
    char lower = kExtension[k];
    if (c == lower - 'a' + 'A')
      spelling |= size_t{4} >> k;
    else if (c != lower)
      return std::nullopt;
  }
  return NumberedName{static_cast<uint16_t>(number), spelling};
}

namespace {

// "N.msg" with the extension spelt as `spelling` tells, and a NUL.
using NumberedNameText = std::array<char, 10>; // "65535.MSG" and its NUL

size_t writeNumberedName(NumberedNameText& out, uint16_t number, size_t spelling) {
  char* at = std::to_chars(out.data(), out.data() + 5, number).ptr;
  *at++ = '.';
  for (size_t k = 0; k < kExtension.size(); ++k)
    *at++ = (spelling & (size_t{4} >> k)) ? static_cast<char>(kExtension[k] - 'a' + 'A')
                                          : kExtension[k];
  *at = 0;
  return static_cast<size_t>(at - out.data());
}

} // namespace

std::string numberedFileName(uint16_t number, size_t spelling) {
  NumberedNameText text{};
  return std::string(text.data(), writeNumberedName(text, number, spelling));
}

std::string hostPathOf(BoardFiles& files, std::string_view boardText) {
  std::string_view text = boardText;
  std::string out;
  if (hasDriveLetter(text)) {
    text.remove_prefix(2);
    while (text.starts_with('/') || text.starts_with('\\'))
      text.remove_prefix(1);
    const std::string& drive = driveEntry(files, boardText[0]);
    if (drive.empty())
      out.push_back('/');
    else if (drive != ".")
      out.append(drive).append(drive.ends_with('/') ? "" : "/");
  }
  size_t start = out.size();
  out.append(text);
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '\\', '/');
  return out;
}

std::optional<char> unmappedDrive(BoardFiles& files, std::string_view boardText) {
  if (!hasDriveLetter(boardText) || !driveEntry(files, boardText[0]).empty())
    return std::nullopt;
  char letter = boardText[0];
  return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

std::optional<std::string> findExisting(BoardFiles& files, std::string_view boardText) {
  std::string host = hostPathOf(files, boardText);
  if (host.empty())
    return std::nullopt;
  return resolveHostPath(files, host);
}

std::string pathForCreate(BoardFiles& files, std::string_view boardText) {
  std::string host = hostPathOf(files, boardText);
  if (auto existing = resolveHostPath(files, host))
    return *existing;
  auto [dir, name] = splitLast(host);
  auto realDir = resolveHostPath(files, std::string(dir));
  return joinHostPath(realDir ? std::string_view(*realDir) : dir, name);
}

Result<File> openBoardFile(BoardFiles& files, std::string_view boardText, OpenMode mode) {
  std::string host = hostPathOf(files, boardText);
  if (host.empty())
    return errorOf(std::errc::no_such_file_or_directory, host);
  if (auto refusal = refusedForWrite(files, host, mode))
    return *refusal;
  auto [dir, name] = splitLast(host);
  // The files of the area in hand are opened by their listed names, relative to the
  // directory: no walk of the path, no check of a file known to be regular.
  if (DirectoryListing* listing = keptListing(files, dir)) {
    if (auto hit = lookup(*listing, name))
      return listing->directory.openFile(hit->name, mode, hit->regular);
    if (listingIsFinalFor(name))
      return errorOf(std::errc::no_such_file_or_directory, host);
  }
  auto file = File::open(host, mode);
  if (file)
    return file;
  // The reason of the open under the given spelling stands unless another spelling
  // is tried.
  auto existing = resolveHostPath(files, host);
  if (!existing || *existing == host)
    return file;
  return File::open(*existing, mode);
}

std::optional<Result<File>> openListedMessage(BoardFiles& files, std::string_view hostDir,
                                              uint16_t number, OpenMode mode) {
  DirectoryListing* listing = keptListing(files, hostDir);
  if (!listing)
    return std::nullopt;
  for (size_t spelling = 0; spelling < NumberedFiles::kSpellings; ++spelling) {
    if (!listing->numbered.has(spelling, number))
      continue;
    std::string name = numberedFileName(number, spelling);
    if (auto refusal = refusedForWrite(files, listing->hostDir, mode))
      return Result<File>(refusal->at(joinHostPath(listing->hostDir, name)));
    return listing->directory.openFile(name, mode, true);
  }
  return std::nullopt;
}

Status removeBoardFile(BoardFiles& files, std::string_view boardText) {
  auto existing = findExisting(files, boardText);
  if (!existing)
    return errorOf(std::errc::no_such_file_or_directory, hostPathOf(files, boardText));
  if (auto refusal = refusedForWrite(files, *existing))
    return *refusal;
  Status removed = removeHostFile(*existing);
  if (removed)
    noteRemoved(files, *existing);
  return removed;
}

Result<const DirectoryListing*> readAreaDirectory(BoardFiles& files,
                                                  const std::string& hostDir) {
  std::string asked(directoryKey(hostDir));
  auto real = resolveHostPath(files, asked);
  if (!real)
    return nullptr;
  auto listing = listDirectory(asked, *real, true);
  if (!listing) {
    // What is not there, or is no directory, holds no messages; anything else is a
    // directory whose messages are unknown.
    if (listing.error().missing())
      return nullptr;
    return listing.error();
  }
  return &keep(files, std::move(*listing));
}

const DirectoryListing& readDirectory(BoardFiles& files, const std::string& hostDir) {
  static const DirectoryListing kNothing;
  auto listing = listDirectory(hostDir, hostDir, false);
  if (!listing)
    return kNothing;
  return keep(files, std::move(*listing));
}

const DirectoryListing& cachedListing(BoardFiles& files, const std::string& hostDir) {
  if (const DirectoryListing* kept = keptListing(files, hostDir))
    return *kept;
  return readDirectory(files, hostDir);
}

std::vector<std::string> plainFileNames(const DirectoryListing& listing) {
  std::vector<std::string> names;
  for (size_t spelling = 0; spelling < NumberedFiles::kSpellings; ++spelling) {
    const std::vector<uint64_t>& set = listing.numbered.bits[spelling];
    for (size_t word = 0; word < set.size(); ++word)
      for (uint64_t bits = set[word]; bits != 0; bits &= bits - 1)
        names.push_back(
            numberedFileName(static_cast<uint16_t>(
                                 word * 64 + static_cast<size_t>(std::countr_zero(bits))),
                             spelling));
  }
  for (const auto& [folded, entry] : listing.named)
    if (entry.plain)
      names.push_back(entry.name);
  return names;
}

void noteCreated(BoardFiles& files, const std::string& hostPath) {
  auto [dir, name] = splitLast(hostPath);
  DirectoryListing* listing = keptListing(files, dir);
  if (!listing)
    return;
  if (auto numbered = numberedName(name))
    listing->numbered.set(numbered->spelling, numbered->number, true);
  else
    listing->named.emplace(foldName(name),
                           ListedName{std::string(name), true, !name.starts_with('.')});
}

void noteRemoved(BoardFiles& files, const std::string& hostPath) {
  auto [dir, name] = splitLast(hostPath);
  DirectoryListing* listing = keptListing(files, dir);
  if (!listing)
    return;
  if (auto numbered = numberedName(name))
    listing->numbered.set(numbered->spelling, numbered->number, false);
  // A message name that is no regular file stands among the other names.
  listing->named.erase(foldName(name));
}

} // namespace qb
