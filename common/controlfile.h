// Reading and writing QUILLBOX.CTL (and MAIL.SYS beside it) on the board.
#pragma once

#include <array>

#include "common/controlcodec.h"
#include "common/mailsys.h"

namespace qb {

struct Console;
struct BoardFiles;

// The operations of the two programs. Each ends the run on failure.
void writeControlFile(Console& console, BoardFiles& files, const ControlFile& control);
void readControlFile(BoardFiles& files, ControlFile& control, MailSysRecord& mailSys);
// The header and the area records only, as the notice writer needs them.
void readControlAreas(BoardFiles& files, ControlHeader& header,
                      std::array<AreaRecord, kMaxAreas>& areas);

} // namespace qb
