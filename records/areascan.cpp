/*
 * Writes the scan's area records behind a header that describes them, and reads such a file back.
 * The encoder derives the record size and the count itself, so a caller supplies just the digest
 * and the records. The decoder settles signature, version, record size and total length before it
 * reads a record, and then steps by the size that the header states.
 */
#include "records/areascan.h"

#include <algorithm>
#include <array>

namespace qb {
namespace {

constexpr std::array<uint8_t, 8> kSignature = {'Q', 'B', 'A', 'R', 'E', 'A', 'S', 0x1A};

constexpr auto kHeaderFields = [](auto& f) {
  f(0, &AreaScanHeader::signature);
  f(8, &AreaScanHeader::version);
  f(10, &AreaScanHeader::recordSize);
  f(12, &AreaScanHeader::controlDigest);
  f(16, &AreaScanHeader::areaCount);
};
static_assert(fieldsCoverRecord<AreaScanHeader>(kHeaderFields));

constexpr auto kRecordFields = [](auto& f) {
  f(0, &AreaScanRecord::area);
  f(2, &AreaScanRecord::lastMsgNumber);
  f(4, &AreaScanRecord::flags);
  f(6, &AreaScanRecord::messageCount);
  f(8, &AreaScanRecord::headerDigest);
  f(12, &AreaScanRecord::fileLength);
  f(16, &AreaScanRecord::titleName);
};
static_assert(fieldsCoverRecord<AreaScanRecord>(kRecordFields));

} // namespace

AreaScanRecord decodeAreaScanRecord(std::span<const uint8_t> bytes) {
  return decodeFields<AreaScanRecord>(bytes, kRecordFields);
}

RecordBytes<AreaScanRecord> encodeAreaScanRecord(const AreaScanRecord& record) {
  return encodeFields(record, kRecordFields);
}

Bytes encodeAreaScanFile(const AreaScanFile& file) {
  AreaScanHeader header;
  header.signature = kSignature;
  header.version = kAreaScanVersion;
  header.recordSize = AreaScanRecord::kSize;
  header.controlDigest = file.controlDigest;
  header.areaCount = static_cast<uint16_t>(file.areas.size());
  auto head = encodeFields(header, kHeaderFields);
  Bytes out(head.begin(), head.end());
  for (const AreaScanRecord& record : file.areas)
    append(out, encodeAreaScanRecord(record));
  return out;
}

std::optional<AreaScanFile> decodeAreaScanFile(std::span<const uint8_t> bytes) {
  // This has to come first: with fewer than 18 bytes the subtraction in the length check below
  // would wrap around to a huge size.
  if (bytes.size() < AreaScanHeader::kSize)
    return std::nullopt;
  AreaScanHeader header = decodeFields<AreaScanHeader>(bytes, kHeaderFields);
  size_t recordSize = header.recordSize;
  size_t count = header.areaCount;
  // Two records of 24 bytes need 48 behind the header, 66 in all; bytes beyond that are tolerated.
  if (header.signature != kSignature || header.version != kAreaScanVersion ||
      recordSize < AreaScanRecord::kVersion1Size ||
      bytes.size() - AreaScanHeader::kSize < recordSize * count)
    return std::nullopt;
  AreaScanFile file;
  file.controlDigest = header.controlDigest;
  // The length check has already tied the count to bytes that are really there, so a short file
  // cannot cause a large reservation.
  file.areas.reserve(count);
  // With records of 28 bytes the second starts at 18 + 28 = 46 and the last 4 bytes of each are
  // passed over. With records of 16 the span ends before titleName, which therefore reads as zero
  // and not as the next record's first bytes.
  for (size_t i = 0; i < count; ++i)
    file.areas.push_back(
        decodeAreaScanRecord(bytes.subspan(AreaScanHeader::kSize + i * recordSize,
                                           std::min(recordSize, AreaScanRecord::kSize))));
  return file;
}

} // namespace qb
