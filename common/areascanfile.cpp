#include "common/areascanfile.h"

#include "common/controlfile.h"
#include "common/crc32.h"
#include "common/createdfiles.h"
#include "common/fatal.h"
#include "platform/boardfiles.h"
#include "platform/replacement.h"

namespace qb {

uint32_t controlFileDigest(const ControlFile& control) {
  return crc32(encodeControlFile(control));
}

std::vector<AreaScanRecord> readAreaScanFile(BoardFiles& files,
                                             const ControlFile& control) {
  auto path = findExisting(files, kAreaScanName);
  auto content = path ? readWholeFile(*path) : std::nullopt;
  if (!content)
    return {};
  auto file = decodeAreaScanFile(asBytes(*content));
  if (!file || file->controlDigest != controlFileDigest(control))
    return {};
  return std::move(file->areas);
}

void writeAreaScanFile(BoardFiles& files, const ControlFile& control,
                       std::span<const AreaScanRecord> records) {
  AreaScanFile file;
  file.controlDigest = controlFileDigest(control);
  file.areas.assign(records.begin(), records.end());
  Bytes bytes = encodeAreaScanFile(file);
  auto replacement =
      Replacement::begin(pathForCreate(files, boardFileName(files, kAreaScanName)));
  if (!replacement || !replacement->write(bytes) || !replacement->commit())
    fatal("\nCould not write AREASCAN.CTL.  Abort!\n\n");
  noteCreated(files, replacement->targetPath());
}

} // namespace qb
