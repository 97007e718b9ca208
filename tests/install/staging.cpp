/*
 * Runs the install and the packaging once each, on the first call of staging() or package(), and
 * keeps the results for later callers. The constructors only record the outcome, so a test has to
 * check the status or the path itself.
 */
#include "tests/install/staging.h"

namespace qb::test {

// Neither CMake's default prefix nor the package's: a rule that ignores the prefix
// given at install time shows.
const std::string kPrefix = "/opt/quillbox";

Staging::Staging() {
  install = runProgram("/usr/bin/env",
                       {"DESTDIR=" + destdir.path().string(), CMAKE_BIN, "--install",
                        BUILD_DIR, "--prefix", kPrefix},
                       destdir.path());
}

std::filesystem::path Staging::root() const {
  // Joined as strings because kPrefix is absolute: the path operator / would drop the staging
  // directory.
  return destdir.path().string() + kPrefix;
}

const Staging& staging() {
  static const Staging made;
  return made;
}

Package::Package() {
  cpack = runProgram(CPACK_BIN,
                     {"--config", std::string(BUILD_DIR) + "/CPackConfig.cmake", "-B",
                      dir.path().string()},
                     dir.path());
  for (const std::string& name : dir.list())
    if (name.ends_with(".deb"))
      deb = (dir.path() / name).string();
}

const Package& package() {
  static const Package made;
  return made;
}

RunResult runTool(const std::string& tool, const std::vector<std::string>& args) {
  return runProgram(tool, args, std::filesystem::temp_directory_path());
}

} // namespace qb::test
