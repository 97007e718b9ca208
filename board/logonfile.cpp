/*
 * Takes the caller's name from the first kLogonLineLimit bytes at most of the logon record; a
 * shorter file passes on just the bytes it has.
 */
#include "board/logonfile.h"

#include <array>

#include "board/filesource.h"
#include "platform/boardfiles.h"

namespace qb {

std::optional<std::string> readCallerName(BoardFiles& files) {
  auto file = openBoardFile(files, "QUILLBOX.DAT", OpenMode::read);
  if (!file)
    return std::nullopt;
  std::array<uint8_t, kLogonLineLimit> head{};
  size_t n = readOrEnd(*file, "QUILLBOX.DAT", head);
  return callerNameOf(std::string_view(reinterpret_cast<const char*>(head.data()), n));
}

} // namespace qb
