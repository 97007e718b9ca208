// The range of message numbers that a message directory holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace qb {

struct BoardFiles;

struct MessageRange {
  uint16_t lowest = 0;
  uint16_t highest = 0;
  bool operator==(const MessageRange&) const = default;
};

// Lowest and highest number (messageNumberOf) among the ordinary files "*.msg" (extension
// in any case) of a board directory text; 0 and 0 when there are none or there is no
// such directory. Reads the directory once and keeps it, as the listing of the area in
// hand, for the file-name matches that follow. A directory that cannot be read ends
// the run (endUnreadDirectory).
MessageRange findMessageRange(BoardFiles& files, std::string_view directoryText);
// The same for a caller that hears of a directory that cannot be read (its path the
// one searched) and goes on.
Result<MessageRange> readMessageRange(BoardFiles& files, std::string_view directoryText);

// The numbers of those same files, ascending and each once (0 for a name that starts
// with no digit); read from the directory as findMessageRange reads it.
std::vector<uint16_t> findMessageNumbers(BoardFiles& files,
                                         std::string_view directoryText);
Result<std::vector<uint16_t>> readMessageNumbers(BoardFiles& files,
                                                 std::string_view directoryText);

// Ends the run (endUnreadDirectory) when the directory that the search of a directory
// text reads is there but cannot be opened: a run checks every area so before it
// changes any message.
void requireReadableDirectory(BoardFiles& files, std::string_view directoryText);

// Ends the run for a message directory that could not be read: the directory as the
// board names it, its Linux path and the reason.
[[noreturn]] void endUnreadDirectory(std::string_view directoryText, const Error& unread);
// The lowest and the highest of such numbers; 0 and 0 for none.
MessageRange rangeOf(const std::vector<uint16_t>& numbers);

// The host path of the directory that the search of a directory text reads, when it
// exists as a directory.
std::optional<std::string> messageDirectoryOf(BoardFiles& files,
                                              std::string_view directoryText);

// Removes what killed runs left in a message directory: copies that were being written
// under a temporary name (see createNumberedFile, platform/numberedfile.h).
void removeStaleCopies(BoardFiles& files, std::string_view directoryText);

} // namespace qb
