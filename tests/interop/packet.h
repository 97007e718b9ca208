// A reader of Type-2 mail packets (the packet format of FTS-0001), enough to see what a
// mail processor sends: the packet's addresses and each packed message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::test {

struct PacketHeader {
  int16_t origNode = 0;
  int16_t destNode = 0;
  int16_t origNet = 0;
  int16_t destNet = 0;
  uint16_t packetType = 0;
  uint16_t origZone = 0;
  uint16_t destZone = 0;
};

struct PackedMessage {
  int16_t origNode = 0;
  int16_t destNode = 0;
  int16_t origNet = 0;
  int16_t destNet = 0;
  uint16_t attribute = 0;
  std::string dateTime;
  std::string toName;
  std::string fromName;
  std::string subject;
  std::string text; // without its NUL
};

struct Packet {
  PacketHeader header;
  std::vector<PackedMessage> messages;
};

// Empty when the bytes are not a whole Type-2 packet.
std::optional<Packet> readPacket(std::string_view bytes);

} // namespace qb::test
