// Reading an area's definition SYSTEMn.BBS from the board: the one reader that the
// compile, the editor and the inspector share.
#pragma once

#include <cstdint>
#include <string>

#include "records/areadefinition.h"

namespace qb {

struct BoardFiles;

// What a read of an area's definition found.
struct AreaDefinitionRead {
  enum class Outcome {
    read,       // `definition` holds the record
    unopened,   // the file is missing or cannot be opened
    unreadable, // it opened, and a read of it failed
  };
  Outcome outcome = Outcome::read;
  BoardAreaRecord definition;
  int error = 0;        // the system's reason, when not read
  std::string hostPath; // the path the failure concerns
};

// Area `area`'s definition: its first 212 bytes, a shorter file giving zeros for the
// bytes it lacks. A failure is the caller's to tell: the compile ends its run, the
// editor notes it, the inspector passes an area over that it finds only on the disk.
AreaDefinitionRead readAreaDefinition(BoardFiles& files, int16_t area);

} // namespace qb
