#include "platform/boardfiles.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "common/names.h"

namespace qb {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

bool isEntry(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0;
}

std::string joinPath(const std::string& dir, std::string_view name) {
  if (dir.empty() || dir == ".")
    return std::string(name);
  if (dir.back() == '/')
    return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// Splits "a/b/c" into its directory "a/b" and its last component "c".
std::pair<std::string, std::string> splitLast(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return {".", path};
  if (slash == 0)
    return {"/", path.substr(1)};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// One key per directory, however its path text ends.
std::string directoryKey(const std::string& hostDir) {
  std::string key = hostDir.empty() ? "." : hostDir;
  while (key.size() > 1 && key.back() == '/')
    key.pop_back();
  return key;
}

} // namespace

const DirectoryListing& cachedListing(BoardFiles& files, const std::string& hostDir) {
  auto it = files.listings.find(directoryKey(hostDir));
  if (it != files.listings.end())
    return it->second;
  return readDirectory(files, hostDir);
}

namespace {

std::optional<std::string> matchInDirectory(BoardFiles& files, const std::string& dir,
                                            std::string_view name) {
  std::string exact = joinPath(dir, name);
  if (isEntry(exact))
    return exact;
  const DirectoryListing& listing = cachedListing(files, dir);
  auto it = listing.byFoldedName.find(foldName(name));
  if (it == listing.byFoldedName.end())
    return std::nullopt;
  return joinPath(dir, it->second);
}

// Resolves every component of a host path without regard to case.
std::optional<std::string> resolveHostPath(BoardFiles& files, const std::string& path) {
  if (isEntry(path))
    return path;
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
      current = joinPath(current, "..");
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

// The entry drive_x of the current directory that stands for the drive of a text.
std::optional<std::string> driveEntryOf(BoardFiles& files, std::string_view text) {
  return matchInDirectory(files, ".", "drive_" + foldName(text.substr(0, 1)));
}

} // namespace

std::string hostPathOf(BoardFiles& files, std::string_view boardText) {
  std::string text(boardText);
  for (char& c : text)
    if (c == '\\')
      c = '/';
  if (!hasDriveLetter(text))
    return text;
  std::string rest = text.substr(2);
  while (rest.starts_with('/'))
    rest.erase(0, 1);
  if (auto drive = driveEntryOf(files, text))
    return joinPath(*drive, rest);
  return "/" + rest;
}

std::optional<char> unmappedDrive(BoardFiles& files, std::string_view boardText) {
  if (!hasDriveLetter(boardText) || driveEntryOf(files, boardText))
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
  auto realDir = resolveHostPath(files, dir);
  return joinPath(realDir ? *realDir : dir, name);
}

std::optional<File> openBoardFile(BoardFiles& files, std::string_view boardText,
                                  OpenMode mode, int* error) {
  int ignored = 0;
  int& failure = error ? *error : ignored;
  std::string host = hostPathOf(files, boardText);
  failure = ENOENT;
  if (host.empty()) {
    errno = failure;
    return std::nullopt;
  }
  if (auto file = File::open(host, mode))
    return file;
  // The reason of the open under the given spelling stands unless another spelling
  // is tried.
  failure = errno;
  auto existing = resolveHostPath(files, host);
  if (!existing || *existing == host) {
    errno = failure;
    return std::nullopt;
  }
  auto file = File::open(*existing, mode);
  if (!file)
    failure = errno;
  return file;
}

bool removeBoardFile(BoardFiles& files, std::string_view boardText) {
  auto existing = findExisting(files, boardText);
  if (!existing) {
    errno = ENOENT;
    return false;
  }
  if (!removeHostFile(*existing))
    return false;
  noteRemoved(files, *existing);
  return true;
}

const DirectoryListing& readDirectory(BoardFiles& files, const std::string& hostDir) {
  ++files.directoryReads;
  DirectoryListing& listing = files.listings[directoryKey(hostDir)];
  listing = DirectoryListing{};
  std::unique_ptr<DIR, DirCloser> dir(opendir(hostDir.c_str()));
  if (!dir)
    return listing;
  while (dirent* entry = readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    listing.byFoldedName.emplace(foldName(name), name);
    bool plain = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat st {};
      plain = ::stat(joinPath(hostDir, name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    if (plain && !name.starts_with('.'))
      listing.plainFiles.push_back(name);
  }
  return listing;
}

void noteCreated(BoardFiles& files, const std::string& hostPath) {
  auto [dir, name] = splitLast(hostPath);
  auto it = files.listings.find(directoryKey(dir));
  if (it == files.listings.end())
    return;
  if (it->second.byFoldedName.emplace(foldName(name), name).second)
    it->second.plainFiles.push_back(name);
}

void noteRemoved(BoardFiles& files, const std::string& hostPath) {
  auto [dir, name] = splitLast(hostPath);
  auto it = files.listings.find(directoryKey(dir));
  if (it == files.listings.end())
    return;
  it->second.byFoldedName.erase(foldName(name));
  std::erase(it->second.plainFiles, name);
}

} // namespace qb
