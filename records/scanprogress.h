// Whether an area's stored scan progress still fits its messages: the check that
// decides between an update and a recompile of the area, shared by the scan and by
// the inspector of the mail base.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "records/areascan.h"
#include "records/controlcodec.h"
#include "records/messageheader.h"

namespace qb {

// What tells one message from another stored later under its number: its sender,
// addressee, subject and date texts (and, beside them, the file's length). A tosser
// that reuses a number, or a pack that moves another message under it, would have to
// repeat all four, to the second of the date.
uint32_t headerDigest(const MessageHeader& header);

// How many of the ascending numbers lie from 1 to `last`.
uint16_t countUpTo(const std::vector<uint16_t>& numbers, uint16_t last);

// AREASCAN.CTL's record of the area at `areaIndex`, when it describes the progress
// that QUILLBOX.CTL stores for it; null otherwise.
const AreaScanRecord* previousScanOf(const std::vector<AreaScanRecord>& previousScan,
                                     size_t areaIndex, int16_t area,
                                     uint16_t lastMsgNumber);

// True while the stored progress (lastMsgNumber above 0) fits the area: the last
// message examined (`last`, as it stands now; empty when its file is gone) is there with
// the same addressee (compared exactly, case included) and, with AREASCAN.CTL's record,
// no message below it has gone or come and it is the same message. False means the next
// update scans the area again from its lowest message.
bool progressHolds(const AreaRecord& record, const AreaScanRecord* previous,
                   const std::vector<uint16_t>& numbers,
                   const std::optional<StoredHeader>& last);

} // namespace qb
