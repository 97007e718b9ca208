#include "common/msgrange.h"

#include <algorithm>
#include <bit>
#include <string>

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

struct RangeFinder {
  MessageRange range;
  bool found = false;

  void add(uint16_t number) {
    range.lowest = found ? std::min(range.lowest, number) : number;
    range.highest = found ? std::max(range.highest, number) : number;
    found = true;
  }
};

uint16_t numberAt(size_t word, int bit) {
  return static_cast<uint16_t>(word * 64 + static_cast<size_t>(bit));
}

// The numbers of a set of message files that count: with no prefix only its lowest
// and highest, else those whose (folded) name begins with the prefix.
void addNumbered(RangeFinder& finder, const std::vector<uint64_t>& set,
                 std::string_view prefix) {
  auto nonZero = [](uint64_t word) { return word != 0; };
  if (prefix.empty()) {
    auto first = std::find_if(set.begin(), set.end(), nonZero);
    if (first == set.end())
      return;
    auto last = std::find_if(set.rbegin(), set.rend(), nonZero);
    finder.add(
        numberAt(static_cast<size_t>(first - set.begin()), std::countr_zero(*first)));
    finder.add(numberAt(set.size() - 1 - static_cast<size_t>(last - set.rbegin()),
                        63 - std::countl_zero(*last)));
    return;
  }
  for (size_t word = 0; word < set.size(); ++word)
    for (uint64_t bits = set[word]; bits != 0; bits &= bits - 1) {
      uint16_t number = numberAt(word, std::countr_zero(bits));
      if ((std::to_string(number) + ".msg").starts_with(prefix))
        finder.add(number);
    }
}

} // namespace

MessageRange findMessageRange(BoardFiles& files, std::string_view directoryText) {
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
  RangeFinder finder;
  for (const std::vector<uint64_t>& set : listing->numbered.bits)
    addNumbered(finder, set, prefix);
  for (const auto& [folded, entry] : listing->named)
    if (entry.plain && hasMsgExtension(folded) && folded.starts_with(prefix))
      finder.add(messageNumberOf(folded));
  return finder.range;
}

} // namespace qb
