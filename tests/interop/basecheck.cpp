#include "tests/interop/basecheck.h"

#include "records/boardrecords.h"
#include "records/fatal.h"
#include "records/names.h"
#include "records/userbasereader.h"

namespace qb::test {

StoredBase readStoredBase(const std::string& text) {
  std::vector<uint8_t> bytes = asBytes(text);
  SpanSource source{bytes};
  UserBaseReader reader(source);
  StoredBase base;
  base.general = withRoom("no room for the general entries", reader.entries());
  while (auto record = reader.nextUser())
    base.users.emplace_back(std::string(record->name.text()),
                            withRoom("no room for a user's entries", reader.entries()));
  return base;
}

namespace {

bool fitsUser(const MessageHeader& header, const std::string& user,
              const ListingRules& rules) {
  if (sameName(header.toName.text(), user))
    return true;
  for (const auto& [watcher, watched] : rules.alerts)
    if (sameName(watcher, user) && sameName(header.toName.text(), watched))
      return true;
  return false;
}

bool fitsGeneral(const MessageHeader& header, const ListingRules& rules) {
  for (const auto& [from, to] : rules.generals)
    if (sameName(header.fromName.text(), from) && sameName(header.toName.text(), to))
      return true;
  return false;
}

} // namespace

std::vector<std::string> entriesThatDoNotHold(const ScratchDir& board,
                                              const StoredBase& base,
                                              const ListingRules& rules) {
  std::vector<std::string> faults;
  auto check = [&](const std::string& owner, const MailEntry& entry, auto&& fits) {
    std::string where =
        owner + " " + std::to_string(entry.area) + "/" + std::to_string(entry.number);
    auto dir = rules.areaDirs.find(entry.area);
    std::string file = dir == rules.areaDirs.end()
                           ? ""
                           : dir->second + std::to_string(entry.number) + ".msg";
    if (file.empty() || !board.exists(file)) {
      faults.push_back(where + ": no such message");
      return;
    }
    MessageHeader header = decodeMessageHeader(asBytes(board.read(file)));
    if (!fits(header))
      faults.push_back(where + ": to " + std::string(header.toName.text()) + " from " +
                       std::string(header.fromName.text()));
  };
  for (const MailEntry& entry : base.general)
    check("general", entry,
          [&](const MessageHeader& h) { return fitsGeneral(h, rules); });
  for (const auto& [user, entries] : base.users) {
    // Named again for the lambda: clang before 16, which clang-tidy is built on, lets
    // no lambda capture a structured binding.
    const std::string& owner = user;
    for (const MailEntry& entry : entries)
      check(owner, entry,
            [&](const MessageHeader& h) { return fitsUser(h, owner, rules); });
  }
  return faults;
}

} // namespace qb::test
