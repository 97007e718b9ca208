// Reading the header of a stored message on the board: the one reader that the scan,
// the editor and the inspector share.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/error.h"
#include "records/messageheader.h"

namespace qb {

class File;
struct BoardFiles;

// Whether a message's file held its whole header or ended inside it.
enum class HeaderExtent { whole, cut };

// Reads the 190-byte header at the open file's position into `header`, decoding only
// the bytes read: a file shorter than a header gives zeros for the bytes it lacks.
// The failure when the read failed; `header` is then not to be used.
Result<HeaderExtent> readOpenHeader(File& file, MessageHeader& header);
// The same, where a read that fails ends the run, naming the file: a read error is
// never taken for a short header.
HeaderExtent readHeaderOrEnd(File& file, std::string_view name, MessageHeader& header);

// The length of an open message's file; a length the system cannot tell ends the run.
uint64_t messageLengthOf(File& file, std::string_view name);

// The header of message file `name` (a board text), empty when the file cannot be
// opened. A file shorter than a header gives zeros for the bytes it lacks; a read that
// fails ends the run, naming the file.
std::optional<StoredHeader> readStoredHeader(BoardFiles& files, std::string_view name);
std::optional<MessageHeader> readMessageHeader(BoardFiles& files, std::string_view name);

} // namespace qb
