/*
 * Cuts the caller's name out by narrowing one view step by step, so that just the final piece is
 * copied.
 */
#include "records/logonrecord.h"

#include <algorithm>

namespace qb {

std::string callerNameOf(std::string_view logonBytes) {
  std::string_view line =
      logonBytes.substr(0, std::min(logonBytes.size(), kLogonLineLimit));
  if (size_t feed = line.find('\n'); feed != std::string_view::npos)
    line = line.substr(0, feed + 1);
  if (size_t nul = line.find('\0'); nul != std::string_view::npos)
    line = line.substr(0, nul);
  size_t tab = line.find('\t');
  if (tab != std::string_view::npos && tab < 2)
    return {};
  if (tab == std::string_view::npos) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.remove_suffix(1);
    tab = line.size();
  }
  // Also keeps the `substr` below in range, since a line of fewer than two characters would make
  // it throw.
  if (tab <= 2)
    return {};
  return std::string(line.substr(2, tab - 2));
}

} // namespace qb
