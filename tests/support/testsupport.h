// Helpers for tests: a scratch directory, files in it, and runs of the real programs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qb::test {

// A fresh directory under the system's temporary directory, removed with its content
// at the end of the test. While it lives it is also the current directory when
// `enter` is set.
class ScratchDir {
public:
  explicit ScratchDir(bool enter = false);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view relative) const {
    return path_ / relative;
  }

  // Writes a file (creating its directories) relative to the scratch directory.
  void write(std::string_view relative, std::string_view bytes) const;
  void write(std::string_view relative, std::span<const uint8_t> bytes) const;
  std::string read(std::string_view relative) const;
  bool exists(std::string_view relative) const;
  // The names of the entries of a directory below it, sorted.
  std::vector<std::string> list(std::string_view relative = ".") const;

private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
  bool entered_ = false;
};

struct RunResult {
  int status = -1; // exit status, or 128 + signal
  std::string out; // standard output
  std::string err; // standard error
};

// Runs a program in a directory with the given standard input, without a shell.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& directory, std::string_view input = {});

// Starts a program and sends it SIGINT once its standard output has shown `marker`
// (or at once when `marker` is empty).
RunResult runAndInterrupt(const std::string& program,
                          const std::vector<std::string>& args,
                          const std::filesystem::path& directory,
                          std::string_view marker);

// For a death-test child only: from now on a file that this process writes cannot
// grow past `bytes`, and the write that meets the limit raises SIGINT, as if the
// operator pressed Ctrl-C in the middle of it.
void interruptWhenAFileGrowsPast(uint64_t bytes);

// The line a program writes on the error stream for a file operation that failed:
// "PROGRAM: NAME (/abs/dir/RELATIVE): REASON\n", with the scratch directory's real path.
std::string fileErrorLine(std::string_view program, const ScratchDir& dir,
                          std::string_view boardName, std::string_view relative,
                          std::string_view reason);

// A user the tests give links to, who is neither root nor the owner of a scratch
// directory that a test has not given away: nobody.
inline constexpr uint32_t kStranger = 65534;
// Makes a symbolic link at `link` to `target` and gives the link itself (chown -h)
// the owner `uid`; false when either step fails (only root may give a link away).
bool makeLinkOwnedBy(const std::filesystem::path& target,
                     const std::filesystem::path& link, uint32_t uid);
// Makes the directory when it is not there and gives it (not what it may link to) the
// owner `uid`.
bool giveDirectoryTo(const std::filesystem::path& dir, uint32_t uid);
// Why a test that gives links other owners is skipped when it does not run as root.
inline constexpr const char* kNeedsRoot =
    "only root may give a link another owner (chown -h)";
// The reason the programs give for a link of `uid` that a write does not follow: "a
// symbolic link owned by nobody (uid 65534), neither this user nor the directory's
// owner"; `drive` for a drive_x link on the file's way.
std::string strangerLinkReason(uint32_t uid = kStranger, bool drive = false);

// The executable of that name on the PATH, or empty.
std::string findOnPath(std::string_view name);

std::string asString(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> asBytes(std::string_view text);

} // namespace qb::test
