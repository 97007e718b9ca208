#include "common/areascanfile.h"

#include "common/controlfile.h"
#include "common/crc32.h"
#include "common/fatal.h"
#include "platform/boardfiles.h"
#include "platform/replacement.h"

namespace qb {

uint32_t controlFileDigest(const ControlFile& control) {
  // Block by block: a large user index is not held a second time for its digest.
  uint32_t crc = 0;
  encodeControlFile(control, [&](std::span<const uint8_t> block) {
    crc = crc32(block, crc);
    return true;
  });
  return crc;
}

namespace {

std::optional<AreaScanFile> readAreaScan(BoardFiles& files) {
  auto path = findExisting(files, kAreaScanName);
  auto content = path ? readWholeFile(*path) : std::nullopt;
  if (!content)
    return std::nullopt;
  return decodeAreaScanFile(asBytes(*content));
}

} // namespace

std::vector<AreaScanRecord> readAreaScanFile(BoardFiles& files,
                                             const ControlFile& control) {
  auto file = readAreaScan(files);
  if (!file || file->controlDigest != controlFileDigest(control))
    return {};
  return std::move(file->areas);
}

std::vector<AreaScanRecord> readAreaScanHints(BoardFiles& files) {
  auto file = readAreaScan(files);
  return file ? std::move(file->areas) : std::vector<AreaScanRecord>{};
}

void writeAreaScanFile(BoardFiles& files, const ControlFile& control,
                       std::span<const AreaScanRecord> records) {
  AreaScanFile file;
  file.controlDigest = controlFileDigest(control);
  file.areas.assign(records.begin(), records.end());
  Bytes bytes = encodeAreaScanFile(file);
  auto replacement = Replacement::begin(pathForCreate(files, kAreaScanName));
  if (!replacement || !replacement->write(bytes) || !replacement->commit())
    fatal("\nCould not write AREASCAN.CTL.  Abort!\n\n");
}

} // namespace qb
