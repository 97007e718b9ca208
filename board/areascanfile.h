// Reading and writing AREASCAN.CTL beside the QUILLBOX.CTL it belongs to.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "board/statefiles.h"
#include "records/areascan.h"

namespace qb {

struct BoardFiles;
struct ControlFile;

// The CRC-32 of QUILLBOX.CTL's bytes for this control file: what ties AREASCAN.CTL
// to the one QUILLBOX.CTL it was written with.
uint32_t controlFileDigest(const ControlFile& control);

// The records of AREASCAN.CTL when it belongs to this QUILLBOX.CTL; empty when the
// file is missing or cannot be opened, is not such a file, or was written beside
// another QUILLBOX.CTL (an older program wrote QUILLBOX.CTL alone). A read of it that
// fails ends the run, as for every other file of the board.
std::vector<AreaScanRecord> readAreaScanFile(BoardFiles& files,
                                             const ControlFile& control);

// The records of AREASCAN.CTL whatever QUILLBOX.CTL it was written with, for a reader
// that takes them as hints and checks each where it uses it (the notice writer, which
// reads only the head of QUILLBOX.CTL); empty when the file is missing, cannot be
// opened or is not such a file.
std::vector<AreaScanRecord> readAreaScanHints(BoardFiles& files);

// Writes the new AREASCAN.CTL, these records tied to the QUILLBOX.CTL of
// `controlDigest` (controlFileDigest, or what writeControlFile returned), beside the old
// one and adds it to `pending`: it takes the old one's place together with
// QUILLBOX.CTL and USERBASE.CTL (commitStateFiles). Ends the run when it cannot be
// written.
void writeAreaScanFile(BoardFiles& files, uint32_t controlDigest,
                       std::span<const AreaScanRecord> records, StateFiles& pending);

} // namespace qb
