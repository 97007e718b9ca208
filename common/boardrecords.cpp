#include "common/boardrecords.h"

#include <cstring>

namespace qb {

MessageHeader decodeMessageHeader(std::span<const uint8_t> bytes) {
  Bytes b = paddedTo(bytes.first(std::min(bytes.size(), MessageHeader::kSize)),
                     MessageHeader::kSize);
  MessageHeader h;
  h.fromName.decode(b, 0);
  h.toName.decode(b, 36);
  h.subject.decode(b, 72);
  h.dateText.decode(b, 144);
  h.timesRead = readLe16(b, 164);
  h.destNode = readLe16s(b, 166);
  h.origNode = readLe16s(b, 168);
  h.cost = readLe16(b, 170);
  h.origNet = readLe16s(b, 172);
  h.destNet = readLe16s(b, 174);
  std::memcpy(h.reserved.data(), b.data() + 176, 8);
  h.replyTo = readLe16(b, 184);
  h.attribute = readLe16(b, 186);
  h.nextReply = readLe16(b, 188);
  return h;
}

std::array<uint8_t, MessageHeader::kSize> encodeMessageHeader(const MessageHeader& h) {
  std::array<uint8_t, MessageHeader::kSize> b{};
  h.fromName.encode(b, 0);
  h.toName.encode(b, 36);
  h.subject.encode(b, 72);
  h.dateText.encode(b, 144);
  writeLe16(b, 164, h.timesRead);
  writeLe16(b, 166, static_cast<uint16_t>(h.destNode));
  writeLe16(b, 168, static_cast<uint16_t>(h.origNode));
  writeLe16(b, 170, h.cost);
  writeLe16(b, 172, static_cast<uint16_t>(h.origNet));
  writeLe16(b, 174, static_cast<uint16_t>(h.destNet));
  std::memcpy(b.data() + 176, h.reserved.data(), 8);
  writeLe16(b, 184, h.replyTo);
  writeLe16(b, 186, h.attribute);
  writeLe16(b, 188, h.nextReply);
  return b;
}

std::string boundedText(std::span<const uint8_t> bytes, size_t at, size_t end) {
  end = std::min(end, bytes.size());
  std::string text;
  for (size_t i = at; i < end && bytes[i] != 0; ++i)
    text.push_back(static_cast<char>(bytes[i]));
  return text;
}

BoardAreaRecord decodeBoardAreaRecord(std::span<const uint8_t> bytes) {
  Bytes b = paddedTo(bytes, BoardAreaRecord::kSize);
  BoardAreaRecord r;
  r.msgPath = boundedText(b, BoardAreaRecord::kPathOffset, BoardAreaRecord::kTypeOffset);
  r.areaType = readLe16(b, BoardAreaRecord::kTypeOffset);
  return r;
}

Bytes encodeBoardAreaRecord(std::string_view msgPath, uint16_t areaType) {
  Bytes b(BoardAreaRecord::kSize, 0);
  size_t length = std::min(msgPath.size(), BoardAreaRecord::kTypeOffset - 5);
  std::memcpy(b.data() + BoardAreaRecord::kPathOffset, msgPath.data(), length);
  writeLe16(b, BoardAreaRecord::kTypeOffset, areaType);
  return b;
}

MailSysRecord decodeMailSysRecord(std::span<const uint8_t> bytes) {
  Bytes b = paddedTo(bytes, MailSysRecord::kSize);
  MailSysRecord r;
  r.ownNode = readLe16s(b, 0);
  r.netmailPath = boundedText(b, MailSysRecord::kPathOffset, MailSysRecord::kNetOffset);
  r.ownNet = readLe16s(b, MailSysRecord::kNetOffset);
  return r;
}

Bytes encodeMailSysRecord(const MailSysRecord& r) {
  Bytes b(MailSysRecord::kSize, 0);
  writeLe16(b, 0, static_cast<uint16_t>(r.ownNode));
  size_t length = std::min(r.netmailPath.size(),
                           MailSysRecord::kNetOffset - MailSysRecord::kPathOffset - 1);
  std::memcpy(b.data() + MailSysRecord::kPathOffset, r.netmailPath.data(), length);
  writeLe16(b, MailSysRecord::kNetOffset, static_cast<uint16_t>(r.ownNet));
  return b;
}

UserFileRecord decodeUserFileRecord(std::span<const uint8_t> bytes) {
  Bytes b = paddedTo(bytes, UserFileRecord::kSize);
  UserFileRecord r;
  r.userName.decode(b, 0);
  return r;
}

Bytes encodeUserFileRecord(std::string_view userName) {
  Bytes b(UserFileRecord::kSize, 0);
  FixedText<36> name;
  name.set(userName);
  name.encode(b, 0);
  return b;
}

std::string areaDefinitionName(int area) {
  if (area == 0)
    return "SYSTEM.BBS";
  return "SYSTEM" + std::to_string(area) + ".BBS";
}

std::string messageFileName(std::string_view directoryText, long number) {
  return std::string(directoryText) + std::to_string(number) + ".msg";
}

} // namespace qb
