#include "tests/install/installboard.h"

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
