#include "board/messagefile.h"

#include "board/filesource.h"
#include "platform/boardfiles.h"

namespace qb {

std::optional<StoredHeader> readStoredHeader(BoardFiles& files, std::string_view name) {
  auto file = openBoardFile(files, name, OpenMode::read);
  if (!file)
    return std::nullopt;
  RecordBytes<MessageHeader> head{};
  size_t got = file->read(head);
  endOnReadError(*file, name);
  auto length = file->size();
  if (!length)
    endUnread(*file, name, file->error());
  return StoredHeader{decodeMessageHeader(std::span(head).first(got)),
                      static_cast<uint64_t>(*length)};
}

std::optional<MessageHeader> readMessageHeader(BoardFiles& files, std::string_view name) {
  if (auto stored = readStoredHeader(files, name))
    return stored->header;
  return std::nullopt;
}

} // namespace qb
