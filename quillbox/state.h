// The run state of `quillbox`: everything one command works on, made zero in `main`
// and handed by reference to the operations.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/areascan.h"
#include "common/boardrecords.h"
#include "common/controlfile.h"
#include "platform/boardfiles.h"
#include "quillbox/usermailbase.h"

namespace qb {

struct Console;

struct QuillboxState {
  explicit QuillboxState(Console& out) : console(out) {}
  Console& console;
  BoardFiles files;
  ControlFile control;
  MailSysRecord mailSys;
  // The header of the message being examined; the rules change it in place.
  MessageHeader currentHeader;
  UserMailBase base;
  // The number of the last copy written into the netmail directory.
  uint16_t netmailHigh = 0;
  // What AREASCAN.CTL says about each area of the area list (update), empty when it
  // does not belong to the QUILLBOX.CTL read; and what this run's scan found, written
  // beside QUILLBOX.CTL.
  std::vector<AreaScanRecord> previousScan;
  std::array<AreaScanRecord, kMaxAreas> areaScan{};
};

} // namespace qb
