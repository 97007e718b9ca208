// What the tests of the installed programs share: the tools they run and a small board
// on which the programs have something to do.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/testsupport.h"

namespace qb::test {

// The programs this build installs (the build's list: a new program is tested here
// once it is added there).
std::vector<std::string> installedPrograms();

// A board on which John Smith has message 1 of area 1 waiting, with notice format 1.
void writeMailBoard(const ScratchDir& dir);
// The board's logon record for John Smith, in another letter case than his record.
void logOnJohn(const ScratchDir& dir);
// QUILLBOX.BBS as quillnote writes it for John Smith on that board after a compile.
std::string johnsNotice();

// The watcher of the set-up guide (examples/systemd/quillbox-watch.sh), started as a
// sysop would on the board's directory, with the programs of this build on the PATH
// (behind `programsFirst` when it is given: stand-ins for them). Its error stream goes
// to `log`. It is stopped, with everything it started, when the object goes.
class Watcher {
public:
  explicit Watcher(const std::filesystem::path& board,
                   const std::filesystem::path& log = "/dev/null",
                   const std::filesystem::path& programsFirst = {});
  ~Watcher();
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // Stops it now; the status with which it ended (128 + the signal when one ended it).
  int stop();

private:
  pid_t pid_ = -1;
};

// Whether the file of the directory is gone (in any letter case) within the time.
bool goneWithin(const ScratchDir& dir, std::string_view name,
                std::chrono::milliseconds limit);
// Whether it is there (in any letter case) within the time.
bool thereWithin(const ScratchDir& dir, std::string_view name,
                 std::chrono::milliseconds limit);

} // namespace qb::test
