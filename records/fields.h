// Records as field tables. Each record's layout is written once, as a table that names
// every field with its offset:
//
//   constexpr auto kFields = [](auto& f) {
//     f(0, &MailEntry::area);
//     f(2, &MailEntry::number);
//     f(4, &MailEntry::flags);
//   };
//   static_assert(fieldsCoverRecord<MailEntry>(kFields));
//
// The decoder, the encoder and the compile-time check all walk that one table, so an
// offset cannot differ between reading and writing. A field's width follows from its
// type; a text kept as std::string names its width, and bytes that no reader
// interprets are declared with `unused` (they are written as zero). The check demands
// that the fields follow each other without gap or overlap and end at the record's
// size.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "records/bytes.h"

namespace qb {

// The width in the file of a field of type T.
template <typename T> struct FieldWidth;
template <> struct FieldWidth<uint8_t> { static constexpr size_t value = 1; };
template <> struct FieldWidth<uint16_t> { static constexpr size_t value = 2; };
template <> struct FieldWidth<int16_t> { static constexpr size_t value = 2; };
template <> struct FieldWidth<uint32_t> { static constexpr size_t value = 4; };
template <> struct FieldWidth<int32_t> { static constexpr size_t value = 4; };
template <size_t N> struct FieldWidth<FixedText<N>> {
  static constexpr size_t value = N;
};
template <typename T, size_t N> struct FieldWidth<std::array<T, N>> {
  static constexpr size_t value = N * FieldWidth<T>::value;
};

inline void readField(std::span<const uint8_t> b, size_t at, uint8_t& v) {
  v = readU8(b, at);
}
inline void readField(std::span<const uint8_t> b, size_t at, uint16_t& v) {
  v = readLe16(b, at);
}
inline void readField(std::span<const uint8_t> b, size_t at, int16_t& v) {
  v = readLe16s(b, at);
}
inline void readField(std::span<const uint8_t> b, size_t at, uint32_t& v) {
  v = readLe32(b, at);
}
inline void readField(std::span<const uint8_t> b, size_t at, int32_t& v) {
  v = readLe32s(b, at);
}
template <size_t N>
void readField(std::span<const uint8_t> b, size_t at, FixedText<N>& text) {
  readBytes(b, at, std::span(reinterpret_cast<uint8_t*>(text.bytes.data()), N));
}
template <typename T, size_t N>
void readField(std::span<const uint8_t> b, size_t at, std::array<T, N>& values) {
  for (size_t i = 0; i < N; ++i)
    readField(b, at + i * FieldWidth<T>::value, values[i]);
}

inline void writeField(std::span<uint8_t> b, size_t at, uint8_t v) {
  writeU8(b, at, v);
}
inline void writeField(std::span<uint8_t> b, size_t at, uint16_t v) {
  writeLe16(b, at, v);
}
inline void writeField(std::span<uint8_t> b, size_t at, int16_t v) {
  writeLe16(b, at, static_cast<uint16_t>(v));
}
inline void writeField(std::span<uint8_t> b, size_t at, uint32_t v) {
  writeLe32(b, at, v);
}
inline void writeField(std::span<uint8_t> b, size_t at, int32_t v) {
  writeLe32(b, at, static_cast<uint32_t>(v));
}
template <size_t N>
void writeField(std::span<uint8_t> b, size_t at, const FixedText<N>& text) {
  writeBytes(b, at, std::span(reinterpret_cast<const uint8_t*>(text.bytes.data()), N));
}
template <typename T, size_t N>
void writeField(std::span<uint8_t> b, size_t at, const std::array<T, N>& values) {
  for (size_t i = 0; i < N; ++i)
    writeField(b, at + i * FieldWidth<T>::value, values[i]);
}

// Fills a record from bytes; the bytes past the end of `bytes` read as zero.
template <typename Record> struct FieldDecoder {
  std::span<const uint8_t> bytes;
  Record& record;

  template <typename T> void operator()(size_t at, T Record::*field) {
    readField(bytes, at, record.*field);
  }
  void operator()(size_t at, std::string Record::*field, size_t width) {
    record.*field = readText(bytes, at, width);
  }
  void unused(size_t, size_t) {}
};

// Writes a record into bytes that start zero, so unused bytes stay zero.
template <typename Record> struct FieldEncoder {
  std::span<uint8_t> bytes;
  const Record& record;

  template <typename T> void operator()(size_t at, T Record::*field) {
    writeField(bytes, at, record.*field);
  }
  void operator()(size_t at, std::string Record::*field, size_t width) {
    writeText(bytes, at, width, record.*field);
  }
  void unused(size_t, size_t) {}
};

// Follows the offsets of a table at compile time.
template <typename Record> struct FieldLayout {
  size_t end = 0;
  bool contiguous = true;

  template <typename T> constexpr void operator()(size_t at, T Record::*) {
    next(at, FieldWidth<T>::value);
  }
  constexpr void operator()(size_t at, std::string Record::*, size_t width) {
    next(at, width);
  }
  constexpr void unused(size_t at, size_t width) { next(at, width); }
  constexpr void next(size_t at, size_t width) {
    contiguous = contiguous && at == end;
    end = at + width;
  }
};

// Whether a table's fields follow each other from offset 0 and end at Record::kSize.
template <typename Record, typename Table>
constexpr bool fieldsCoverRecord(const Table& table) {
  FieldLayout<Record> layout;
  table(layout);
  return layout.contiguous && layout.end == Record::kSize;
}

// The bytes of one record.
template <typename Record> using RecordBytes = std::array<uint8_t, Record::kSize>;

template <typename Record, typename Table>
Record decodeFields(std::span<const uint8_t> bytes, const Table& table) {
  Record record;
  FieldDecoder<Record> decoder{bytes, record};
  table(decoder);
  return record;
}

template <typename Record, typename Table>
RecordBytes<Record> encodeFields(const Record& record, const Table& table) {
  RecordBytes<Record> bytes{};
  FieldEncoder<Record> encoder{bytes, record};
  table(encoder);
  return bytes;
}

} // namespace qb
