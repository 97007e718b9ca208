#include "tests/quillbox/runboard.h"

#include <filesystem>

#include "records/names.h"

namespace qb::test {

std::string startOfRun() {
  return "\x1b[2J\n"
         "Quillbox 2.06!  Copyright (c) the Quillbox authors. All rights reserved.\n"
         "Please report faults to the Quillbox authors with the text shown above.\n";
}

RunResult runQuillbox(const ScratchDir& dir, const std::vector<std::string>& args) {
  return runProgram(QUILLBOX_BIN, args, dir.path());
}

std::optional<std::string> readAnyCase(const ScratchDir& dir, std::string_view name) {
  for (const std::string& entry : dir.list())
    if (foldName(entry) == foldName(name))
      return dir.read(entry);
  return std::nullopt;
}

std::map<std::string, std::string> snapshot(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    std::string relative = std::filesystem::relative(entry.path(), dir.path()).string();
    files[relative] = entry.is_regular_file() ? dir.read(relative) : "<dir>";
  }
  return files;
}

void writeSmallBoard(const ScratchDir& dir, std::string_view cnf) {
  dir.write("QUILLBOX.CNF", cnf);
  writeAreaDefinition(dir, 1, "MSGS\\1\\");
  writeAreaDefinition(dir, 2, "MSGS\\NET\\", kAreaMatrix);
  writeAreaDefinition(dir, 3, "MSGS\\3\\", kAreaEcho);
  writeAreaDefinition(dir, 4, "MSGS\\4\\");
  for (const char* area : {"1", "NET", "3", "4"})
    dir.write(std::string("MSGS/") + area + "/DIR.BBS",
              std::string("Area ") + area + "\r\n");
  writeMailSys(dir, "msgs\\net\\", 123, 45);
  writeUserFile(dir, "USERS.BBS", {"Sysop", "john smith", "Jane Doe"});
}

} // namespace qb::test
