/*
 * Describes the board's area record in one field table that decoding and encoding share, and
 * translates between area numbers and the file names of their definitions.
 */
#include "records/areadefinition.h"

#include "records/names.h"

namespace qb {
namespace {

constexpr auto kAreaFields = [](auto& f) {
  // The ranges join without a gap: 4 + 200 is 204, where the type starts, and 206 + 6 is 212, the
  // record's kSize.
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

std::optional<int16_t> areaOfDefinitionName(std::string_view name) {
  // SYSTEM.BBS itself has 10 characters; on a shorter name the subtractions below could wrap
  // around.
  if (name.size() < 10 || !sameName(name.substr(0, 6), "SYSTEM") ||
      !sameName(name.substr(name.size() - 4), ".BBS"))
    return std::nullopt;
  std::string_view digits = name.substr(6, name.size() - 10);
  if (digits.empty())
    return 0;
  // Five digits are enough for 32767 and keep std::stoi within its range: 99999 still converts and
  // is then refused.
  if (digits.size() > 5 || digits.front() == '0' ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int area = std::stoi(std::string(digits));
  if (area > 32767)
    return std::nullopt;
  return static_cast<int16_t>(area);
}

} // namespace qb
