#include "common/areascan.h"

#include <algorithm>
#include <array>

namespace qb {
namespace {

constexpr std::array<uint8_t, 8> kSignature = {'Q', 'B', 'A', 'R', 'E', 'A', 'S', 0x1A};

} // namespace

AreaScanRecord decodeAreaScanRecord(std::span<const uint8_t> bytes) {
  Bytes b = paddedTo(bytes, AreaScanRecord::kSize);
  AreaScanRecord r;
  r.area = readLe16s(b, 0);
  r.lastMsgNumber = readLe16(b, 2);
  r.flags = readLe16(b, 4);
  r.messageCount = readLe16(b, 6);
  r.headerDigest = readLe32(b, 8);
  r.fileLength = readLe32(b, 12);
  return r;
}

Bytes encodeAreaScanRecord(const AreaScanRecord& r) {
  Bytes b(AreaScanRecord::kSize, 0);
  writeLe16(b, 0, static_cast<uint16_t>(r.area));
  writeLe16(b, 2, r.lastMsgNumber);
  writeLe16(b, 4, r.flags);
  writeLe16(b, 6, r.messageCount);
  writeLe32(b, 8, r.headerDigest);
  writeLe32(b, 12, r.fileLength);
  return b;
}

Bytes encodeAreaScanFile(const AreaScanFile& file) {
  Bytes out(AreaScanFile::kHeaderSize, 0);
  std::copy(kSignature.begin(), kSignature.end(), out.begin());
  writeLe16(out, 8, kAreaScanVersion);
  writeLe16(out, 10, AreaScanRecord::kSize);
  writeLe32(out, 12, file.controlDigest);
  writeLe16(out, 16, static_cast<uint16_t>(file.areas.size()));
  for (const AreaScanRecord& record : file.areas)
    append(out, encodeAreaScanRecord(record));
  return out;
}

std::optional<AreaScanFile> decodeAreaScanFile(std::span<const uint8_t> bytes) {
  if (bytes.size() < AreaScanFile::kHeaderSize ||
      !std::equal(kSignature.begin(), kSignature.end(), bytes.begin()) ||
      readLe16(bytes, 8) != kAreaScanVersion)
    return std::nullopt;
  size_t recordSize = readLe16(bytes, 10);
  size_t count = readLe16(bytes, 16);
  if (recordSize < AreaScanRecord::kVersion1Size ||
      bytes.size() - AreaScanFile::kHeaderSize < recordSize * count)
    return std::nullopt;
  AreaScanFile file;
  file.controlDigest = readLe32(bytes, 12);
  file.areas.reserve(count);
  for (size_t i = 0; i < count; ++i)
    file.areas.push_back(
        decodeAreaScanRecord(bytes.subspan(AreaScanFile::kHeaderSize + i * recordSize,
                                           std::min(recordSize, AreaScanRecord::kSize))));
  return file;
}

} // namespace qb
