#include "examples/userbasefile.h"

#include "common/userbasereader.h"

namespace qb::examples {

UserBaseFile decodeUserBaseFile(std::span<const uint8_t> bytes) {
  SpanSource source{bytes};
  UserBaseReader reader(source);
  constexpr const char* kNoRoom = "No room for USERBASE.CTL.\n";
  UserBaseFile base;
  base.header = reader.header();
  base.general = reader.entries(kNoRoom);
  while (auto record = reader.nextUser())
    base.users.push_back({std::string(record->name.text()), reader.entries(kNoRoom)});
  return base;
}

std::string entryText(const MailEntry& entry) {
  return std::to_string(entry.number) + std::string(entrySuffix(entry.flags));
}

} // namespace qb::examples
