#include "tests/install/installboard.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/quillbox/runboard.h"

namespace qb::test {

std::vector<std::string> installedPrograms() {
  std::vector<std::string> programs;
  std::stringstream list(QUILLBOX_PROGRAMS);
  for (std::string name; std::getline(list, name, ',');)
    programs.push_back(name);
  return programs;
}

std::string findOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + std::string(name);
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

void writeMailBoard(const ScratchDir& dir) {
  writeSmallBoard(dir, "areas 1,2,3,4\r\nusers USERS.BBS\r\nformat 1\r\n");
  writeMessage(dir, "MSGS/1/1.MSG", makeHeader("Sysop", "John Smith"));
}

void logOnJohn(const ScratchDir& dir) {
  dir.write("QUILLBOX.DAT", "1 JOHN SMITH\tcalled at 20:15\r\n");
}

std::string johnsNotice() {
  return "You have mail waiting : \r\n"
         "   Msg Area 1: 1\r\n"
         "NOTE: Received messages not included.....\r\n";
}

} // namespace qb::test
