// The board's own records: stored message headers, area definitions, MAIL.SYS and the
// user file. Fields the system does not interpret are kept as bytes where the system
// writes the record back.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/bytes.h"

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
// The bits that a mail entry keeps.
inline constexpr uint16_t kEntryFlagMask = kAttrPrivate | kAttrReceived;

inline constexpr uint16_t kAreaMatrix = 0x0001;
inline constexpr uint16_t kAreaEcho = 0x0020;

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
std::array<uint8_t, MessageHeader::kSize>
encodeMessageHeader(const MessageHeader& header);

struct BoardAreaRecord {
  static constexpr size_t kSize = 212;
  static constexpr size_t kPathOffset = 4;
  static constexpr size_t kTypeOffset = 204;
  std::string msgPath; // the text from offset 4, up to its NUL or offset 204
  uint16_t areaType = 0;
};
BoardAreaRecord decodeBoardAreaRecord(std::span<const uint8_t> bytes);
// A record with the given fields and zeros elsewhere (sample boards and tests).
Bytes encodeBoardAreaRecord(std::string_view msgPath, uint16_t areaType);

struct MailSysRecord {
  static constexpr size_t kSize = 174;
  static constexpr size_t kPathOffset = 8;
  static constexpr size_t kNetOffset = 168;
  int16_t ownNode = 0;
  std::string netmailPath; // the text from offset 8, up to its NUL or offset 168
  int16_t ownNet = 0;
};
MailSysRecord decodeMailSysRecord(std::span<const uint8_t> bytes);
Bytes encodeMailSysRecord(const MailSysRecord& record);

struct UserFileRecord {
  static constexpr size_t kSize = 180;
  FixedText<36> userName;
};
UserFileRecord decodeUserFileRecord(std::span<const uint8_t> bytes);
Bytes encodeUserFileRecord(std::string_view userName);

// The file name of area n's definition: SYSTEM.BBS for 0, SYSTEMn.BBS otherwise.
std::string areaDefinitionName(int area);
// The file of message `number` in a directory text: the text, the number, ".msg".
std::string messageFileName(std::string_view directoryText, long number);

// The text up to the first NUL inside [at, end) of a buffer, never past `end`.
std::string boundedText(std::span<const uint8_t> bytes, size_t at, size_t end);

} // namespace qb
