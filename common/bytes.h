// Little-endian fields and fixed-width texts over byte buffers.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

using Bytes = std::vector<uint8_t>;

inline uint16_t readLe16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
inline int16_t readLe16s(std::span<const uint8_t> b, size_t at) {
  return static_cast<int16_t>(readLe16(b, at));
}
inline uint32_t readLe32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) |
         (static_cast<uint32_t>(b[at + 3]) << 24);
}
inline void writeLe16(std::span<uint8_t> b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void writeLe32(std::span<uint8_t> b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i)
    b[at + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

// A text field of N bytes, kept byte for byte: the bytes after the NUL are kept too,
// since a header rewritten in place must give them back unchanged.
template <size_t N> struct FixedText {
  std::array<char, N> bytes{};

  // The text up to its NUL. A field without a NUL reads as its first N-1 bytes, as
  // if its last byte were the NUL: no reader runs into the next field.
  std::string_view text() const {
    const char* end = static_cast<const char*>(std::memchr(bytes.data(), 0, N - 1));
    size_t length = end ? static_cast<size_t>(end - bytes.data()) : N - 1;
    return std::string_view(bytes.data(), length);
  }
  bool empty() const { return text().empty(); }
  // Puts a text and its NUL at the start; the bytes behind the NUL keep their values.
  // A longer text is cut to N-1 bytes, so the NUL always fits.
  void set(std::string_view value) {
    size_t length = std::min(value.size(), N - 1);
    std::memcpy(bytes.data(), value.data(), length);
    bytes[length] = 0;
  }
  static constexpr size_t capacity = N - 1;

  void decode(std::span<const uint8_t> b, size_t at) {
    std::memcpy(bytes.data(), b.data() + at, N);
  }
  void encode(std::span<uint8_t> b, size_t at) const {
    std::memcpy(b.data() + at, bytes.data(), N);
  }
  bool operator==(const FixedText&) const = default;
};

// A copy of `bytes` padded with zeros to at least `size`: a record that a file holds
// only in part reads its missing bytes as zero.
inline Bytes paddedTo(std::span<const uint8_t> bytes, size_t size) {
  Bytes out(bytes.begin(), bytes.end());
  if (out.size() < size)
    out.resize(size, 0);
  return out;
}

inline void append(Bytes& out, std::span<const uint8_t> record) {
  out.insert(out.end(), record.begin(), record.end());
}

// Reads fixed-size records one after another. A file's own counts may promise more
// records than it holds: past its end a record comes back short (or empty), and the
// record decoders read the missing bytes as zero.
struct RecordReader {
  std::span<const uint8_t> bytes;
  size_t at = 0;

  std::span<const uint8_t> next(size_t size) {
    size_t start = std::min(at, bytes.size());
    size_t end = std::min(at + size, bytes.size());
    at += size;
    return bytes.subspan(start, end - start);
  }
  bool exhausted() const { return at >= bytes.size(); }
};

inline std::span<const uint8_t> asBytes(std::string_view text) {
  return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

} // namespace qb
