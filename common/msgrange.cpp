#include "common/msgrange.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "common/messageheader.h"
#include "common/names.h"
#include "platform/boardfiles.h"

namespace qb {
namespace {

bool hasMsgExtension(std::string_view name) {
  if (name.size() < 4)
    return false;
  return foldName(name.substr(name.size() - 4)) == ".msg";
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

std::vector<uint16_t> findMessageNumbers(BoardFiles& files,
                                         std::string_view directoryText) {
  // The search pattern is the text followed by "*.msg": a text that does not end in a
  // separator searches its parent for names that begin with its last part.
  std::string host = hostPathOf(files, directoryText);
  size_t slash = host.rfind('/');
  std::string parent = slash == std::string::npos ? "." : host.substr(0, slash + 1);
  std::string prefix =
      foldName(slash == std::string::npos ? host : host.substr(slash + 1));
  const DirectoryListing* listing = readAreaDirectory(files, parent);
  if (!listing)
    return {};
  std::vector<uint16_t> numbers;
  for (const std::vector<uint64_t>& set : listing->numbered.bits)
    addNumbered(numbers, set, prefix);
  for (const auto& [folded, entry] : listing->named)
    if (entry.plain && hasMsgExtension(folded) && folded.starts_with(prefix))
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

MessageRange findMessageRange(BoardFiles& files, std::string_view directoryText) {
  return rangeOf(findMessageNumbers(files, directoryText));
}

} // namespace qb
