#include "board/msgrange.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "board/diagnostics.h"
#include "platform/boardfiles.h"
#include "platform/temporaries.h"
#include "records/fatal.h"
#include "records/messageheader.h"
#include "records/names.h"
#include "records/text.h"

namespace qb {
namespace {

bool hasMsgExtension(std::string_view name) {
  if (name.size() < 4)
    return false;
  return foldName(name.substr(name.size() - 4)) == ".msg";
}

// The search pattern is the text followed by "*.msg": a text that does not end in a
// separator searches its parent for names that begin with its last part.
struct SearchPattern {
  std::string directory; // host path, up to the last separator
  std::string prefix;    // folded
};

SearchPattern searchPatternOf(BoardFiles& files, std::string_view directoryText) {
  std::string host = hostPathOf(files, directoryText);
  size_t slash = host.rfind('/');
  if (slash == std::string::npos)
    return {".", foldName(host)};
  return {host.substr(0, slash + 1), foldName(host.substr(slash + 1))};
}

// Adds the numbers of one set of message files, ascending; with a prefix only those
// whose (folded) name begins with it.
void addNumbered(std::vector<uint16_t>& numbers, const std::vector<uint64_t>& set,
                 std::string_view prefix) {
  for (size_t word = 0; word < set.size(); ++word)
    for (uint64_t bits = set[word]; bits != 0; bits &= bits - 1) {
      auto number =
          static_cast<uint16_t>(word * 64 + static_cast<size_t>(std::countr_zero(bits)));
      if (prefix.empty() || (std::to_string(number) + ".msg").starts_with(prefix))
        numbers.push_back(number);
    }
}

} // namespace

std::optional<std::string> messageDirectoryOf(BoardFiles& files,
                                              std::string_view directoryText) {
  SearchPattern pattern = searchPatternOf(files, directoryText);
  auto dir = findExisting(files, pattern.directory);
  if (!dir || !isDirectory(*dir))
    return std::nullopt;
  return dir;
}

void endUnreadDirectory(std::string_view directoryText, const Error& unread) {
  fatal(formatText("\nCould not read %.*s: %s.  Abort!\n\n",
                   static_cast<int>(directoryText.size()), directoryText.data(),
                   unread.text().c_str()),
        fileProblem(directoryText, unread.path, unread));
}

void requireReadableDirectory(BoardFiles& files, std::string_view directoryText) {
  SearchPattern pattern = searchPatternOf(files, directoryText);
  // Not found may mean a directory on the way that cannot be searched: the open as
  // the text spells it tells that from one that is not there.
  std::string dir = findExisting(files, pattern.directory).value_or(pattern.directory);
  auto opened = Directory::open(dir);
  if (opened || opened.error().missing())
    return;
  // The path named is the one found, in its own letter case, as a directory.
  if (!dir.ends_with('/'))
    dir += '/';
  endUnreadDirectory(directoryText, opened.error().at(dir));
}

Result<std::vector<uint16_t>> readMessageNumbers(BoardFiles& files,
                                                 std::string_view directoryText) {
  SearchPattern pattern = searchPatternOf(files, directoryText);
  auto read = readAreaDirectory(files, pattern.directory);
  if (!read)
    return read.error().at(pattern.directory);
  const DirectoryListing* listing = *read;
  if (!listing)
    return std::vector<uint16_t>{};
  std::vector<uint16_t> numbers;
  for (const std::vector<uint64_t>& set : listing->numbered.bits)
    addNumbered(numbers, set, pattern.prefix);
  for (const auto& [folded, entry] : listing->named)
    if (entry.plain && hasMsgExtension(folded) && folded.starts_with(pattern.prefix))
      numbers.push_back(messageNumberOf(folded));
  // The numbers of one spelling of the extension come in order already.
  if (!std::is_sorted(numbers.begin(), numbers.end()))
    std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

MessageRange rangeOf(const std::vector<uint16_t>& numbers) {
  if (numbers.empty())
    return {};
  return {numbers.front(), numbers.back()};
}

std::vector<uint16_t> findMessageNumbers(BoardFiles& files,
                                         std::string_view directoryText) {
  auto numbers = readMessageNumbers(files, directoryText);
  if (!numbers)
    endUnreadDirectory(directoryText, numbers.error());
  return std::move(*numbers);
}

MessageRange findMessageRange(BoardFiles& files, std::string_view directoryText) {
  return rangeOf(findMessageNumbers(files, directoryText));
}

Result<MessageRange> readMessageRange(BoardFiles& files, std::string_view directoryText) {
  auto numbers = readMessageNumbers(files, directoryText);
  if (!numbers)
    return numbers.error();
  return rangeOf(*numbers);
}

void removeStaleCopies(BoardFiles& files, std::string_view directoryText) {
  auto dir = messageDirectoryOf(files, directoryText);
  // A removal is a write: none goes through a drive link that a write may not follow.
  if (!dir || driveRefusal(files, *dir).has_value())
    return;
  // The listing that the search for the area's numbers read holds the temporaries
  // too: the directory is not read a second time for them.
  std::vector<std::string> stale;
  for (const auto& [folded, entry] : cachedListing(files, *dir).named)
    if (isStaleTemporary(entry.name))
      stale.push_back(entry.name);
  for (const std::string& name : stale) {
    std::string path = dir->ends_with('/') ? *dir + name : *dir + "/" + name;
    // A file that cannot be removed now is tried again by the next run.
    if (removeHostFile(path))
      noteRemoved(files, path);
  }
}

} // namespace qb
