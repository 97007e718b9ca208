// Reading an area's definition SYSTEMn.BBS from the board: the one reader that the
// compile, the editor and the inspector share.
#pragma once

#include "platform/error.h"
#include "records/areadefinition.h"
#include <cstdint>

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
  Error error; // the system's reason and the path it concerns, when not read
};

// Area `area`'s definition: its first 212 bytes, a shorter file giving zeros for the
// bytes it lacks. A failure is the caller's to tell: the compile ends its run, the
// editor notes it, the inspector passes an area over that it finds only on the disk.
AreaDefinitionRead readAreaDefinition(BoardFiles& files, int16_t area);

} // namespace qb
