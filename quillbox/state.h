// The run state of `quillbox`: everything one command works on, made zero in `main`
// and handed by reference to the operations.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board/controlfile.h"
#include "board/createdfiles.h"
#include "board/diagnostics.h"
#include "board/statefiles.h"
#include "platform/boardfiles.h"
#include "platform/writeahead.h"
#include "quillbox/configuration.h"
#include "quillbox/usermailbase.h"
#include "records/areascan.h"
#include "records/boardrecords.h"

namespace qb {

struct Console;
struct Diagnostics;

struct QuillboxState {
  QuillboxState(Console& out, Diagnostics& errors) : console(out), diagnostics(errors) {}
  Console& console;
  // Warnings go here, on the error stream: the console's bytes stay as they are.
  Diagnostics& diagnostics;
  BoardFiles files;
  ControlFile control;
  MailSysRecord mailSys;
  UserMailBase base;
  // The number of the last copy written into the netmail directory.
  uint16_t netmailHigh = 0;
  // How the copies written there spell their extension: as the directory's others do.
  LetterCase netmailCase = LetterCase::upper;
  // The names of the rules where QUILLBOX.CNF gives them (compile only).
  std::vector<ConfiguredName> configuredNames;
  // The drive letters already warned of as unmapped: one warning a drive and run.
  std::string warnedDrives;
  // What AREASCAN.CTL says about each area of the area list (update), empty when it
  // does not belong to the QUILLBOX.CTL read; and what this run's scan found, written
  // beside QUILLBOX.CTL.
  std::vector<AreaScanRecord> previousScan;
  std::array<AreaScanRecord, kMaxAreas> areaScan{};
  // The state files written by this run, put in place together at its end.
  StateFiles pendingState;
  // The messages changed in place or removed, pushed to the disk before the state
  // files that record them are committed.
  WriteAhead changedMessages;
};

} // namespace qb
