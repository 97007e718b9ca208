// Reading and writing AREASCAN.CTL beside the QUILLBOX.CTL it belongs to.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/areascan.h"

namespace qb {

struct BoardFiles;
struct ControlFile;

// The CRC-32 of QUILLBOX.CTL's bytes for this control file: what ties AREASCAN.CTL
// to the one QUILLBOX.CTL it was written with.
uint32_t controlFileDigest(const ControlFile& control);

// The records of AREASCAN.CTL when it belongs to this QUILLBOX.CTL; empty when the
// file is missing, cannot be read, is not such a file, or was written beside another
// QUILLBOX.CTL (a run ended between the two writes, or an older program wrote
// QUILLBOX.CTL alone).
std::vector<AreaScanRecord> readAreaScanFile(BoardFiles& files,
                                             const ControlFile& control);

// Replaces AREASCAN.CTL whole with these records, tied to this QUILLBOX.CTL. Ends the
// run when it cannot be written; the old file then stays and, tied to an older
// QUILLBOX.CTL, is not used.
void writeAreaScanFile(BoardFiles& files, const ControlFile& control,
                       std::span<const AreaScanRecord> records);

} // namespace qb
