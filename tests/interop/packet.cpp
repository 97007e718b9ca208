#include "tests/interop/packet.h"

namespace qb::test {
namespace {

constexpr size_t kHeaderSize = 58;
constexpr size_t kMessageHeadSize = 14; // type, four addresses, attribute, cost

struct Cursor {
  std::string_view bytes;
  size_t at = 0;
  bool ok = true;

  uint16_t le16() {
    if (at + 2 > bytes.size()) {
      ok = false;
      return 0;
    }
    uint16_t v = static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                       (static_cast<uint8_t>(bytes[at + 1]) << 8));
    at += 2;
    return v;
  }
  // A NUL-terminated field of at most `width` bytes with its NUL.
  std::string text(size_t width) {
    size_t end = bytes.find('\0', at);
    if (end == std::string_view::npos || end - at >= width) {
      ok = false;
      return {};
    }
    std::string value(bytes.substr(at, end - at));
    at = end + 1;
    return value;
  }
};

} // namespace

std::optional<Packet> readPacket(std::string_view bytes) {
  if (bytes.size() < kHeaderSize + 2)
    return std::nullopt;
  Cursor c{bytes};
  Packet packet;
  PacketHeader& h = packet.header;
  h.origNode = static_cast<int16_t>(c.le16());
  h.destNode = static_cast<int16_t>(c.le16());
  c.at = 18;
  h.packetType = c.le16();
  h.origNet = static_cast<int16_t>(c.le16());
  h.destNet = static_cast<int16_t>(c.le16());
  c.at = 34;
  h.origZone = c.le16();
  h.destZone = c.le16();
  if (h.packetType != 2)
    return std::nullopt;
  c.at = kHeaderSize;
  while (c.ok) {
    uint16_t type = c.le16();
    if (type == 0)
      return c.ok ? std::optional(packet) : std::nullopt;
    if (type != 2 || c.at + kMessageHeadSize - 2 + 20 > bytes.size())
      return std::nullopt;
    PackedMessage m;
    m.origNode = static_cast<int16_t>(c.le16());
    m.destNode = static_cast<int16_t>(c.le16());
    m.origNet = static_cast<int16_t>(c.le16());
    m.destNet = static_cast<int16_t>(c.le16());
    m.attribute = c.le16();
    c.le16(); // cost
    // The date is a fixed field of 20 bytes whose text ends at its NUL.
    std::string_view date = bytes.substr(c.at, 20);
    m.dateTime = std::string(date.substr(0, date.find('\0')));
    c.at += 20;
    m.toName = c.text(36);
    m.fromName = c.text(36);
    m.subject = c.text(72);
    m.text = c.text(bytes.size());
    packet.messages.push_back(m);
  }
  return std::nullopt;
}

} // namespace qb::test
