// The programs installed into a staging directory and the Debian package of the same
// files, each made once for the whole test binary from this build tree, with the tools
// a sysop uses: cmake --install with DESTDIR, and cpack.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/testsupport.h"

namespace qb::test {

struct Staging {
  ScratchDir destdir;
  RunResult install;
  Staging();
  // Where the prefix lies below DESTDIR.
  std::filesystem::path root() const;
};
const Staging& staging();

struct Package {
  ScratchDir dir;
  RunResult cpack;
  std::string deb; // the .deb's path, empty when cpack made none
  Package();
};
const Package& package();

// A tool run in the temporary directory.
RunResult runTool(const std::string& tool, const std::vector<std::string>& args);

} // namespace qb::test
