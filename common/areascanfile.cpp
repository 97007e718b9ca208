#include "common/areascanfile.h"

#include "common/controlfile.h"
#include "common/crc32.h"
#include <cerrno>

#include "common/createdfiles.h"
#include "common/diagnostics.h"
#include "common/fatal.h"
#include "common/filesource.h"
#include "platform/boardfiles.h"
#include "platform/replacement.h"

namespace qb {

uint32_t controlFileDigest(const ControlFile& control) {
  return crc32(encodeControlFile(control));
}

std::vector<AreaScanRecord> readAreaScanFile(BoardFiles& files,
                                             const ControlFile& control) {
  auto opened = openBoardFile(files, kAreaScanName, OpenMode::read);
  if (!opened)
    return {};
  auto file = decodeAreaScanFile(readAll(*opened, "AREASCAN.CTL"));
  if (!file || file->controlDigest != controlFileDigest(control))
    return {};
  return std::move(file->areas);
}

void writeAreaScanFile(BoardFiles& files, const ControlFile& control,
                       std::span<const AreaScanRecord> records, StateFiles& pending) {
  AreaScanFile file;
  file.controlDigest = controlFileDigest(control);
  file.areas.assign(records.begin(), records.end());
  Bytes bytes = encodeAreaScanFile(file);
  std::string path = pathForCreate(files, boardFileName(files, kAreaScanName));
  auto replacement = Replacement::begin(path);
  if (!replacement || !replacement->write(bytes) || !replacement->finish()) {
    int error = replacement ? replacement->error() : errno;
    fatal("\nCould not write AREASCAN.CTL.  Abort!\n\n",
          fileProblem("AREASCAN.CTL", replacement ? replacement->targetPath() : path,
                      error));
  }
  pending.push_back({"AREASCAN.CTL", path, std::move(*replacement)});
}

} // namespace qb
