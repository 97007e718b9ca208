// A directory stream that closes itself: for the platform's own units, which read
// directories; nothing outside platform/ includes this header.
#pragma once

#include <dirent.h>

#include <memory>

namespace qb {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

using DirStream = std::unique_ptr<DIR, DirCloser>;

} // namespace qb
