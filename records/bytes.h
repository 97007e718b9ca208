// Little-endian fields and fixed-width texts over byte buffers.
//
// Every reader is bounded by its span: a byte past the end reads as zero, so a record
// that a file holds only in part decodes with its missing fields zero and no caller
// has to pad it first. Every writer is bounded the same way: a byte past the end is
// not written.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

using Bytes = std::vector<uint8_t>;

// Byte `at + i` of `b`, or zero past its end; `at + i` is never formed where it could
// wrap around.
inline uint8_t byteAt(std::span<const uint8_t> b, size_t at, size_t i = 0) {
  return at < b.size() && i < b.size() - at ? b[at + i] : 0;
}
inline bool holdsAt(std::span<uint8_t> b, size_t at, size_t i) {
  return at < b.size() && i < b.size() - at;
}

inline uint8_t readU8(std::span<const uint8_t> b, size_t at) {
  return byteAt(b, at);
}
inline uint16_t readLe16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(byteAt(b, at) | (byteAt(b, at, 1) << 8));
}
inline int16_t readLe16s(std::span<const uint8_t> b, size_t at) {
  return static_cast<int16_t>(readLe16(b, at));
}
inline uint32_t readLe32(std::span<const uint8_t> b, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(byteAt(b, at, i)) << (8 * i);
  return value;
}
inline int32_t readLe32s(std::span<const uint8_t> b, size_t at) {
  return static_cast<int32_t>(readLe32(b, at));
}
// Copies out.size() bytes from `at`; what lies past the end of `b` comes out zero.
inline void readBytes(std::span<const uint8_t> b, size_t at, std::span<uint8_t> out) {
  size_t held = at < b.size() ? std::min(out.size(), b.size() - at) : 0;
  if (held > 0)
    std::memcpy(out.data(), b.data() + at, held);
  std::fill(out.begin() + static_cast<ptrdiff_t>(held), out.end(), 0);
}
// The text from `at` up to its NUL or `width` bytes, whichever comes first; the end
// of `b` ends it too.
inline std::string readText(std::span<const uint8_t> b, size_t at, size_t width) {
  std::string text;
  for (size_t i = 0; i < width && byteAt(b, at, i) != 0; ++i)
    text.push_back(static_cast<char>(byteAt(b, at, i)));
  return text;
}

inline void writeU8(std::span<uint8_t> b, size_t at, uint8_t v) {
  if (holdsAt(b, at, 0))
    b[at] = v;
}
inline void writeLe16(std::span<uint8_t> b, size_t at, uint16_t v) {
  for (size_t i = 0; i < 2; ++i)
    if (holdsAt(b, at, i))
      b[at + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}
inline void writeLe32(std::span<uint8_t> b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i)
    if (holdsAt(b, at, i))
      b[at + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}
// Copies `in` to `at`; the part that would fall past the end of `b` is dropped.
inline void writeBytes(std::span<uint8_t> b, size_t at, std::span<const uint8_t> in) {
  size_t room = at < b.size() ? std::min(in.size(), b.size() - at) : 0;
  if (room > 0)
    std::memcpy(b.data() + at, in.data(), room);
}
// The text and a NUL in a field of `width` bytes: a longer text is cut to width - 1
// bytes so that the NUL always fits. The bytes behind the NUL are left as they are.
inline void writeText(std::span<uint8_t> b, size_t at, size_t width,
                      std::string_view text) {
  if (width == 0)
    return;
  size_t length = std::min(text.size(), width - 1);
  for (size_t i = 0; i < length; ++i)
    if (holdsAt(b, at, i))
      b[at + i] = static_cast<uint8_t>(text[i]);
  if (holdsAt(b, at, length))
    b[at + length] = 0;
}

// A text field of N bytes, kept byte for byte: the bytes after the NUL are kept too,
// since a header rewritten in place must give them back unchanged.
template <size_t N> struct FixedText {
  static_assert(N > 0);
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

  bool operator==(const FixedText&) const = default;
};

inline void append(Bytes& out, std::span<const uint8_t> record) {
  out.insert(out.end(), record.begin(), record.end());
}

// Takes a file's records one after another and hands them on a block at a time, so
// that a large file is never held whole. Once the sink has refused a block, nothing
// more is handed on.
class BlockWriter {
public:
  using Sink = std::function<bool(std::span<const uint8_t>)>;
  static constexpr size_t kBlock = size_t{64} * 1024;

  explicit BlockWriter(const Sink& sink) : sink_(sink) { block_.reserve(kBlock); }
  void put(std::span<const uint8_t> record) {
    append(block_, record);
    if (block_.size() >= kBlock)
      handOn();
  }
  // The next `size` bytes, for the caller to fill in place before its next call.
  std::span<uint8_t> room(size_t size) {
    if (block_.size() + size > kBlock && !block_.empty())
      handOn();
    size_t at = block_.size();
    block_.resize(at + size);
    return std::span(block_).subspan(at);
  }
  // Hands on the rest; false when the sink refused any block.
  bool finish() {
    if (!block_.empty())
      handOn();
    return ok_;
  }

private:
  void handOn() {
    ok_ = ok_ && sink_(block_);
    block_.clear();
  }
  const Sink& sink_;
  Bytes block_;
  bool ok_ = true;
};

// The bytes that an encoder hands to a BlockWriter sink, joined: `encode` is called
// with the sink and returns what the encoder does.
template <typename Encode> Bytes joinedBlocks(Encode&& encode) {
  Bytes out;
  encode(BlockWriter::Sink([&](std::span<const uint8_t> block) {
    append(out, block);
    return true;
  }));
  return out;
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
