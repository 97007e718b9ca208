// Reading and writing QUILLBOX.CTL (and MAIL.SYS beside it) on the board.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "board/statefiles.h"
#include "records/controlcodec.h"
#include "records/mailfit.h"
#include "records/mailsys.h"

namespace qb {

struct Console;
struct BoardFiles;

// The operations of the two programs. Each ends the run on failure.
//
// Writes the new QUILLBOX.CTL beside the old one and adds it to `pending`; it takes
// the old one's place when the run's state files are committed (commitStateFiles).
// Returns the file's digest (controlFileDigest), made from the bytes as written.
uint32_t writeControlFile(Console& console, BoardFiles& files, const ControlFile& control,
                          StateFiles& pending);
void readControlFile(BoardFiles& files, ControlFile& control, MailSysRecord& mailSys);
// The two halves of readControlFile: QUILLBOX.CTL whole (its absence ends the run), and
// MAIL.SYS from the file opened for it.
void readWholeControlFile(BoardFiles& files, ControlFile& control);
MailSysRecord readMailSys(File& mail);
// The header and the area records only.
void readControlAreas(BoardFiles& files, ControlHeader& header,
                      std::array<AreaRecord, kMaxAreas>& areas);
// The same and the rules that tell whose mail a message is, as the notice writer
// needs them: the lists follow the area records, the user index behind them is not
// read. A file that ends within the lists gives the whole pairs it holds.
void readControlAreas(BoardFiles& files, ControlHeader& header,
                      std::array<AreaRecord, kMaxAreas>& areas, MailRules& rules);

} // namespace qb
