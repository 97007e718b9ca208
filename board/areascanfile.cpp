#include "board/areascanfile.h"

#include "board/controlfile.h"
#include "records/crc32.h"

#include "board/createdfiles.h"
#include "board/diagnostics.h"
#include "board/filesource.h"
#include "platform/boardfiles.h"
#include "platform/replacement.h"
#include "records/fatal.h"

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
  auto opened = openIfPresent(files, kAreaScanName);
  if (!opened)
    return std::nullopt;
  return decodeAreaScanFile(readAll(*opened, "AREASCAN.CTL"));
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

void writeAreaScanFile(BoardFiles& files, uint32_t controlDigest,
                       std::span<const AreaScanRecord> records, StateFiles& pending) {
  AreaScanFile file;
  file.controlDigest = controlDigest;
  file.areas.assign(records.begin(), records.end());
  Bytes bytes = encodeAreaScanFile(file);
  std::string path = pathForCreate(files, boardFileName(files, kAreaScanName));
  auto replacement = Replacement::begin(path);
  Status written = replacement ? replacement->write(bytes) : replacement.error();
  if (written)
    written = replacement->finish();
  if (!written)
    fatal("\nCould not write AREASCAN.CTL.  Abort!\n\n",
          fileProblem("AREASCAN.CTL", written.error().path, written.error()));
  pending.push_back({"AREASCAN.CTL", path, std::move(*replacement)});
}

} // namespace qb
