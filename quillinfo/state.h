// The run state of the inspector: what it has read of the mail base. It reads only:
// nothing here is ever written back.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/controlfile.h"
#include "platform/boardfiles.h"
#include "records/areascan.h"
#include "records/userbasecodec.h"

namespace qb {

struct Console;
struct Diagnostics;

// A user record of USERBASE.CTL with its entries, as stored.
struct StoredUser {
  std::string name;
  std::vector<MailEntry> entries;
};

struct QuillinfoState {
  QuillinfoState(Console& out, Diagnostics& errors) : console(out), diagnostics(errors) {}
  Console& console;
  Diagnostics& diagnostics;
  BoardFiles files;
  ControlFile control;
  std::optional<MailSysRecord> mailSys; // empty without MAIL.SYS
  std::vector<AreaScanRecord> previousScan;
  bool baseFound = false; // USERBASE.CTL is there
  UserBaseHeader baseHeader;
  std::vector<MailEntry> general;
  std::vector<StoredUser> users; // in file order
  // The titles of the configured areas from their DIR.BBS, read once each.
  std::map<int16_t, std::optional<std::string>> titles;
};

} // namespace qb
