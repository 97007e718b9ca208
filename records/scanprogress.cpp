/*
 * Decides whether stored scan progress still fits an area, from a checksum of the last message's
 * texts, a count of message numbers and the matching record of the previous scan.
 */
#include "records/scanprogress.h"

#include <algorithm>
#include <string_view>

#include "records/crc32.h"

namespace qb {

uint32_t headerDigest(const MessageHeader& header) {
  uint32_t crc = 0;
  for (std::string_view text : {header.fromName.text(), header.toName.text(),
                                header.subject.text(), header.dateText.text()}) {
    crc = crc32(text, crc);
    // The NUL marks where a text ends; without it "Fre" and "dJohn Smith" would give the digest of
    // "Fred" and "John Smith".
    crc = crc32(std::string_view("\0", 1), crc);
  }
  return crc;
}

uint16_t countUpTo(const std::vector<uint16_t>& numbers, uint16_t last) {
  // Steps over numbers that are 0. For 0, 2, 3, 7, 9 and a last of 7 the range runs from 2 through
  // 7, giving 3.
  auto from = std::upper_bound(numbers.begin(), numbers.end(), uint16_t{0});
  auto to = std::upper_bound(numbers.begin(), numbers.end(), last);
  return static_cast<uint16_t>(to > from ? to - from : 0);
}

const AreaScanRecord* previousScanOf(const std::vector<AreaScanRecord>& previousScan,
                                     size_t areaIndex, int16_t area,
                                     uint16_t lastMsgNumber) {
  if (areaIndex >= previousScan.size())
    return nullptr;
  const AreaScanRecord& previous = previousScan[areaIndex];
  if (previous.area != area || previous.lastMsgNumber != lastMsgNumber)
    return nullptr;
  // Points into the caller's vector, so it holds only while that vector is left unchanged.
  return &previous;
}

bool progressHolds(const AreaRecord& record, const AreaScanRecord* previous,
                   const std::vector<uint16_t>& numbers,
                   const std::optional<StoredHeader>& last) {
  if (!last || last->header.toName.text() != record.lastToName.text())
    return false;
  if (!previous)
    return true;
  if (countUpTo(numbers, record.lastMsgNumber) != previous->messageCount)
    return false;
  // With the flag clear the stored digest and length are not consulted, and the count alone has
  // decided.
  return (previous->flags & kLastMessageRead) == 0 ||
         (headerDigest(last->header) == previous->headerDigest &&
          last->fileLength == previous->fileLength);
}

} // namespace qb
