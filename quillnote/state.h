// The run state of the notice writer: what one logon's notice is made from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/controlfile.h"
#include "platform/file.h"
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

struct QuillnoteState {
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
  // Where the plain and the colour notice go: the spelling of the notices of the last
  // logon, taken before they are removed, or the board's name for a new one.
  std::array<std::string, 2> noticePaths;
  // The mode and owner of those notices, for the new ones: the old are gone by then.
  std::array<std::optional<FileOwnership>, 2> noticeOwnership;
};

} // namespace qb
