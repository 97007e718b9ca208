#include "board/areadefinitionfile.h"

#include <array>

#include "platform/boardfiles.h"
#include "platform/file.h"

namespace qb {

AreaDefinitionRead readAreaDefinition(BoardFiles& files, int16_t area) {
  std::string name = areaDefinitionName(area);
  AreaDefinitionRead found;
  auto file = openBoardFile(files, name, OpenMode::read, &found.error);
  if (!file) {
    found.outcome = AreaDefinitionRead::Outcome::unopened;
    found.hostPath = hostPathOf(files, name);
    return found;
  }
  std::array<uint8_t, BoardAreaRecord::kSize> record{};
  size_t got = file->read(record);
  if (file->readError() != 0) {
    found.outcome = AreaDefinitionRead::Outcome::unreadable;
    found.error = file->readError();
    found.hostPath = file->hostPath();
    return found;
  }
  found.definition = decodeBoardAreaRecord(std::span(record).first(got));
  return found;
}

} // namespace qb
