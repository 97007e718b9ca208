#include "board/areadefinitionfile.h"

#include <array>

#include "platform/boardfiles.h"
#include "platform/file.h"

namespace qb {

AreaDefinitionRead readAreaDefinition(BoardFiles& files, int16_t area) {
  std::string name = areaDefinitionName(area);
  AreaDefinitionRead found;
  auto file = openBoardFile(files, name, OpenMode::read);
  if (!file) {
    found.outcome = AreaDefinitionRead::Outcome::unopened;
    found.error = file.error();
    return found;
  }
  std::array<uint8_t, BoardAreaRecord::kSize> record{};
  auto got = file->read(record);
  if (!got) {
    found.outcome = AreaDefinitionRead::Outcome::unreadable;
    found.error = got.error();
    return found;
  }
  found.definition = decodeBoardAreaRecord(std::span(record).first(*got));
  return found;
}

} // namespace qb
