#include "common/areadefinition.h"

namespace qb {
namespace {

constexpr auto kAreaFields = [](auto& f) {
  f.unused(0, 4);
  f(4, &BoardAreaRecord::msgPath, BoardAreaRecord::kPathWidth);
  f(204, &BoardAreaRecord::areaType);
  f.unused(206, 6);
};
static_assert(fieldsCoverRecord<BoardAreaRecord>(kAreaFields));

} // namespace

BoardAreaRecord decodeBoardAreaRecord(std::span<const uint8_t> bytes) {
  return decodeFields<BoardAreaRecord>(bytes, kAreaFields);
}

RecordBytes<BoardAreaRecord> encodeBoardAreaRecord(const BoardAreaRecord& record) {
  return encodeFields(record, kAreaFields);
}

std::string areaDefinitionName(int area) {
  if (area == 0)
    return "SYSTEM.BBS";
  return "SYSTEM" + std::to_string(area) + ".BBS";
}

} // namespace qb
