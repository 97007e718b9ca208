#include "common/msgrange.h"

#include <algorithm>

#include "common/messageheader.h"
#include "common/names.h"
#include "platform/boardfiles.h"
#include "platform/temporaries.h"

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

} // namespace

std::optional<std::string> messageDirectoryOf(BoardFiles& files,
                                              std::string_view directoryText) {
  SearchPattern pattern = searchPatternOf(files, directoryText);
  auto dir = findExisting(files, pattern.directory);
  if (!dir || !isDirectory(*dir))
    return std::nullopt;
  return dir;
}

std::vector<uint16_t> findMessageNumbers(BoardFiles& files,
                                         std::string_view directoryText) {
  SearchPattern pattern = searchPatternOf(files, directoryText);
  auto dir = findExisting(files, pattern.directory);
  if (!dir)
    return {};
  std::vector<uint16_t> numbers;
  for (const std::string& name : readDirectory(files, *dir).plainFiles)
    if (hasMsgExtension(name) && foldName(name).starts_with(pattern.prefix))
      numbers.push_back(messageNumberOf(name));
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

MessageRange rangeOf(const std::vector<uint16_t>& numbers) {
  if (numbers.empty())
    return {};
  return {numbers.front(), numbers.back()};
}

MessageRange findMessageRange(BoardFiles& files, std::string_view directoryText) {
  return rangeOf(findMessageNumbers(files, directoryText));
}

void removeStaleCopies(BoardFiles& files, std::string_view directoryText) {
  if (auto dir = messageDirectoryOf(files, directoryText))
    removeStaleTemporaries(*dir);
}

} // namespace qb
