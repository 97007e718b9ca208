/*
 * Reads message headers in layers: readOpenHeader does the read and reports a failure,
 * readHeaderOrEnd turns that failure into the end of the run, and readStoredHeader opens the file
 * by name and adds its length. A file that does not open gives an empty result instead of ending
 * the run.
 */
#include "board/messagefile.h"

#include <array>

#include "board/filesource.h"
#include "platform/boardfiles.h"
#include "platform/file.h"

namespace qb {

Result<HeaderExtent> readOpenHeader(File& file, MessageHeader& header) {
  // Not cleared first: only the bytes read are decoded. The scan reads every message's
  // header through here.
  std::array<uint8_t, MessageHeader::kSize> head;
  auto got = file.read(head);
  if (!got)
    return got.error();
  header = decodeMessageHeader(std::span(head).first(*got));
  // A file of 100 bytes gives cut with those 100 decoded; an empty file is cut as well, not an
  // error.
  return *got == head.size() ? HeaderExtent::whole : HeaderExtent::cut;
}

HeaderExtent readHeaderOrEnd(File& file, std::string_view name, MessageHeader& header) {
  auto extent = readOpenHeader(file, header);
  if (!extent)
    endUnread(name, extent.error());
  return *extent;
}

uint64_t messageLengthOf(File& file, std::string_view name) {
  auto length = file.size();
  if (!length)
    endUnread(name, length.error());
  return static_cast<uint64_t>(*length);
}

std::optional<StoredHeader> readStoredHeader(BoardFiles& files, std::string_view name) {
  auto file = openBoardFile(files, name, OpenMode::read);
  if (!file)
    return std::nullopt;
  StoredHeader stored;
  readHeaderOrEnd(*file, name, stored.header);
  stored.fileLength = messageLengthOf(*file, name);
  return stored;
}

std::optional<MessageHeader> readMessageHeader(BoardFiles& files, std::string_view name) {
  if (auto stored = readStoredHeader(files, name))
    return stored->header;
  // Reached only when the file did not open, since a failed read has ended the run by then.
  return std::nullopt;
}

} // namespace qb
