// A stored message N.MSG: its 190-byte header, the attribute bits, and the message
// number that its file name gives.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "records/bytes.h"
#include "records/fields.h"

namespace qb {

// Attribute bits of a stored message.
inline constexpr uint16_t kAttrPrivate = 0x0001;
inline constexpr uint16_t kAttrCrash = 0x0002;
inline constexpr uint16_t kAttrReceived = 0x0004;
inline constexpr uint16_t kAttrSent = 0x0008;
inline constexpr uint16_t kAttrFile = 0x0010;
inline constexpr uint16_t kAttrKillSent = 0x0080;
inline constexpr uint16_t kAttrLocal = 0x0100;
inline constexpr uint16_t kAttrHold = 0x0200;
inline constexpr uint16_t kAttrFileRequest = 0x0800;
inline constexpr uint16_t kAttrUpdateRequest = 0x8000;

struct MessageHeader {
  static constexpr size_t kSize = 190;
  FixedText<36> fromName;
  FixedText<36> toName;
  FixedText<72> subject;
  FixedText<20> dateText;
  uint16_t timesRead = 0;
  int16_t destNode = 0;
  int16_t origNode = 0;
  uint16_t cost = 0;
  int16_t origNet = 0;
  int16_t destNet = 0;
  std::array<uint8_t, 8> reserved{};
  uint16_t replyTo = 0;
  uint16_t attribute = 0;
  uint16_t nextReply = 0;

  bool operator==(const MessageHeader&) const = default;
};
// Bytes beyond the buffer read as zero: a message file shorter than its header gives
// a header whose missing part is zero.
MessageHeader decodeMessageHeader(std::span<const uint8_t> bytes);
RecordBytes<MessageHeader> encodeMessageHeader(const MessageHeader& header);

// A stored message as a read of it finds it: its header and the length of its file,
// what tells it from another message stored later under its number.
struct StoredHeader {
  MessageHeader header;
  uint64_t fileLength = 0;
};

// The file of message `number` in a directory text: the text, the number, ".msg".
std::string messageFileName(std::string_view directoryText, long number);
// The same name written over `name`, whose storage serves again: the scan names every
// message of every area.
void setMessageFileName(std::string& name, std::string_view directoryText, long number);

// The number that a message file's name gives: the decimal digits at its start (up to
// its first dot), 0 when it starts with no digit; wraps at 65536.
uint16_t messageNumberOf(std::string_view fileName);

} // namespace qb
