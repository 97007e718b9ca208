#include "board/listedmail.h"

#include <algorithm>
#include <span>

#include "board/callermail.h"
#include "board/messagefile.h"
#include "platform/boardfiles.h"
#include "platform/file.h"
#include "records/mailfit.h"
#include "records/names.h"

namespace qb {
namespace {

// The name in the spellings DOS boards give it, each once: as the board's text has
// it (".msg"), in upper case and in lower case. Each is one open.
std::vector<std::string> spellingsOf(const std::string& name) {
  std::string upper = name;
  std::string lower = name;
  std::transform(name.begin(), name.end(), upper.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  std::transform(name.begin(), name.end(), lower.begin(), foldLetter);
  std::vector<std::string> names{name};
  for (std::string* other : {&upper, &lower})
    if (std::find(names.begin(), names.end(), *other) == names.end())
      names.push_back(std::move(*other));
  return names;
}

// The first spelling that opens in the area's directory, the one that opened last
// first.
std::optional<File> openSpelling(ListedMessages::AreaFiles& area,
                                 const std::vector<std::string>& names) {
  for (size_t k = 0; k < names.size(); ++k) {
    size_t spelling = (area.spelling + k) % names.size();
    if (auto file =
            File::open(joinHostPath(area.directory, names[spelling]), OpenMode::read)) {
      area.spelling = spelling;
      return std::move(*file);
    }
  }
  return std::nullopt;
}

std::optional<File> openMessage(ListedMessages& messages, ListedMessages::AreaFiles& area,
                                std::string_view msgPath, uint16_t number) {
  std::string host = hostPathOf(messages.files, messageFileName(msgPath, number));
  size_t slash = host.rfind('/');
  std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
  if (!area.known) {
    area.known = true;
    area.directory = hostDirectoryOf(host);
  }
  std::vector<std::string> names = spellingsOf(name);
  if (auto file = openSpelling(area, names))
    return file;
  // A directory spelt otherwise on disk than on the board is matched once an area:
  // its parent may be read for that, never the message directory itself.
  if (area.directoryMatched)
    return std::nullopt;
  area.directoryMatched = true;
  auto existing = findExisting(messages.files, area.directory);
  if (!existing || *existing == area.directory)
    return std::nullopt;
  area.directory = *existing;
  return openSpelling(area, names);
}

} // namespace

CheckedEntry checkEntry(ListedMessages& messages, const NoticeMail& mail,
                        const MailEntry& entry, EntryList list) {
  auto position = areaPosition(mail.header.areaList, entry.area);
  if (!position)
    return {EntryCheck::noArea, std::nullopt};
  auto& area = messages.areas[static_cast<size_t>(entry.area)];
  auto file =
      openMessage(messages, area, mail.areas[*position].msgPath.text(), entry.number);
  if (!file)
    return {EntryCheck::gone, std::nullopt};
  MessageHeader header;
  if (!readOpenHeader(*file, header))
    return {EntryCheck::unread, std::nullopt};
  bool fits = list == EntryList::general ? isGeneralMail(mail.rules, header)
                                         : isMailOf(mail.rules, mail.callerName, header);
  return {fits ? EntryCheck::fits : EntryCheck::otherMail, header};
}

std::vector<LeftOutEntry> leaveOutUnfitting(BoardFiles& files, NoticeMail& mail) {
  ListedMessages messages(files);
  std::vector<LeftOutEntry> leftOut;
  auto sift = [&](std::vector<MailEntry>& entries, EntryList list) {
    std::erase_if(entries, [&](const MailEntry& entry) {
      if (!isListedEntry(entry))
        return false;
      CheckedEntry checked = checkEntry(messages, mail, entry, list);
      if (checked.check == EntryCheck::fits)
        return false;
      leftOut.push_back({entry, list, checked});
      return true;
    });
  };
  sift(mail.callerMail, EntryList::user);
  sift(mail.generalMail, EntryList::general);
  return leftOut;
}

} // namespace qb
