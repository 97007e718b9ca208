// Reading the header of a stored message on the board.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "records/messageheader.h"

namespace qb {

struct BoardFiles;

// A message's header and the length of its file.
struct StoredHeader {
  MessageHeader header;
  uint64_t fileLength = 0;
};

// The header of message file `name` (a board text), empty when the file cannot be
// opened. A file shorter than a header gives zeros for the bytes it lacks; a read that
// fails ends the run, naming the file.
std::optional<StoredHeader> readStoredHeader(BoardFiles& files, std::string_view name);
std::optional<MessageHeader> readMessageHeader(BoardFiles& files, std::string_view name);

} // namespace qb
