// What a caller's notice is made from: the areas, the caller's and the general mail,
// grouped by area. The notice writer reads it for the caller of the logon, the
// inspector of the mail base for the caller it is asked about.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board/controlfile.h"
#include "records/areascan.h"
#include "records/mailfit.h"
#include "records/userbasecodec.h"

namespace qb {

// One listed message of an area.
struct NoticeEntry {
  uint16_t number = 0;
  uint16_t flags = 0;
  bool operator==(const NoticeEntry&) const = default;
};

inline constexpr size_t kNoticeAreas = 100; // areas 0 to 99 are listed

// The caller's and the general entries, grouped by ascending area number. The counts
// delimit the groups: area a's entries follow those of every lower area.
struct AreaMailTable {
  // Wide counts: both lists together may hold more than a 16-bit count can.
  std::array<uint32_t, kNoticeAreas> counts{};
  std::vector<NoticeEntry> entries;
};

struct NoticeMail {
  ControlHeader header;
  std::array<AreaRecord, kMaxAreas> areas{};
  // Whose mail a message is: what tells whether an entry's message still fits.
  MailRules rules;
  UserBaseHeader baseHeader;
  std::vector<MailEntry> generalMail;
  std::string callerName;
  bool callerFound = false;
  UserMailRecord callerRecord;
  std::vector<MailEntry> callerMail;
  AreaMailTable table;
  // What the last scan found of each area, in the order of the area list: the name
  // of its title file among it. Empty without AREASCAN.CTL.
  std::vector<AreaScanRecord> areaScan;
};

} // namespace qb
