/*
 * Converts a message header between bytes and fields through one table of offsets, and a message
 * number to a file name and back. Both header functions use the same table, so they agree on the
 * layout.
 */
#include "records/messageheader.h"

#include <array>
#include <charconv>
#include <cstring>

namespace qb {
namespace {

constexpr auto kHeaderFields = [](auto& f) {
  f(0, &MessageHeader::fromName);
  f(36, &MessageHeader::toName);
  f(72, &MessageHeader::subject);
  f(144, &MessageHeader::dateText);
  f(164, &MessageHeader::timesRead);
  // The order turns round further on: the destination node stands before the origin node, but the
  // origin net before the destination net.
  f(166, &MessageHeader::destNode);
  f(168, &MessageHeader::origNode);
  f(170, &MessageHeader::cost);
  f(172, &MessageHeader::origNet);
  f(174, &MessageHeader::destNet);
  f(176, &MessageHeader::reserved);
  f(184, &MessageHeader::replyTo);
  f(186, &MessageHeader::attribute);
  f(188, &MessageHeader::nextReply);
};
static_assert(fieldsCoverRecord<MessageHeader>(kHeaderFields));

} // namespace

MessageHeader decodeMessageHeader(std::span<const uint8_t> bytes) {
  return decodeFields<MessageHeader>(bytes, kHeaderFields);
}

RecordBytes<MessageHeader> encodeMessageHeader(const MessageHeader& header) {
  return encodeFields(header, kHeaderFields);
}

std::string messageFileName(std::string_view directoryText, long number) {
  std::string name;
  setMessageFileName(name, directoryText, number);
  return name;
}

void setMessageFileName(std::string& name, std::string_view directoryText, long number) {
  constexpr std::string_view kExtension = ".msg";
  // The names of one area follow each other: the directory in front stays.
  if (!name.starts_with(directoryText))
    name.assign(directoryText);
  size_t at = directoryText.size();
  // A 64-bit minimum, -9223372036854775808, takes exactly 20 characters.
  name.resize(at + 20 + kExtension.size()); // the longest number, its sign included
  char* end = std::to_chars(name.data() + at, name.data() + at + 20, number).ptr;
  // `to_chars` writes no NUL and returns where the digits end, so the extension goes there and the
  // last resize trims the spare room. For "A/" and 7, the 26 bytes shrink to the 7 of "A/7.msg".
  std::memcpy(end, kExtension.data(), kExtension.size());
  name.resize(static_cast<size_t>(end - name.data()) + kExtension.size());
}

uint16_t messageNumberOf(std::string_view fileName) {
  uint16_t number = 0;
  for (char c : fileName) {
    if (c < '0' || c > '9')
      break;
    // The cast does the wrapping: for "65537.msg", 6553 * 10 + 7 = 65537 becomes 1.
    number = static_cast<uint16_t>(number * 10u + static_cast<unsigned>(c - '0'));
  }
  return number;
}

} // namespace qb
