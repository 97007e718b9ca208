// A new numbered file of a board directory, the way a message is added to an area:
// never over another file, never seen half written. The bytes go to a temporary file
// in the directory and are synced; the temporary is then linked under the first free
// number (link fails on a name that exists, so a file that appeared meanwhile is never
// replaced: the next number is tried), the temporary is removed and the directory is
// synced. Once this returns, the file is whole on the disk under its name.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/error.h"

namespace qb {

struct BoardFiles;

struct NumberedFile {
  uint32_t number = 0;  // the number it was given
  std::string hostPath; // where it is
};

// Creates the file under the first number from `first` to `last` whose board name,
// `boardNameFor(number)`, no file has in any letter case (5.MSG keeps 5.msg out). No
// free number fails with EEXIST. A failure's path is where the file was to go.
Result<NumberedFile>
createNumberedFile(BoardFiles& files, std::span<const uint8_t> bytes, uint32_t first,
                   uint32_t last,
                   const std::function<std::string(uint32_t)>& boardNameFor);

} // namespace qb
