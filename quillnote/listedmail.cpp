#include "quillnote/listedmail.h"

#include <algorithm>
#include <span>

#include "platform/boardfiles.h"
#include "platform/file.h"
#include "quillnote/callermail.h"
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

std::string joined(const std::string& directory, const std::string& name) {
  return directory == "." ? name : directory + "/" + name;
}

// The first spelling that opens in the area's directory, the one that opened last
// first.
std::optional<File> openSpelling(ListedMessages::AreaFiles& area,
                                 const std::vector<std::string>& names) {
  for (size_t k = 0; k < names.size(); ++k) {
    size_t spelling = (area.spelling + k) % names.size();
    if (auto file = File::open(joined(area.directory, names[spelling]), OpenMode::read)) {
      area.spelling = spelling;
      return file;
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
    area.directory = slash == std::string::npos ? "."
                     : slash == 0               ? "/"
                                                : host.substr(0, slash);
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

CheckedEntry checkEntry(ListedMessages& messages, const QuillnoteState& state,
                        const MailEntry& entry, bool general) {
  auto position = areaPosition(state.header.areaList, entry.area);
  if (!position)
    return {EntryCheck::noArea, std::nullopt};
  auto& area = messages.areas[static_cast<size_t>(entry.area)];
  auto file =
      openMessage(messages, area, state.areas[*position].msgPath.text(), entry.number);
  if (!file)
    return {EntryCheck::gone, std::nullopt};
  RecordBytes<MessageHeader> head{};
  size_t got = file->read(head);
  if (file->readError() != 0)
    return {EntryCheck::unread, std::nullopt};
  MessageHeader header = decodeMessageHeader(std::span(head).first(got));
  bool fits = general ? isGeneralMail(state.rules, header)
                      : isMailOf(state.rules, state.callerName, header);
  return {fits ? EntryCheck::fits : EntryCheck::otherMail, header};
}

std::vector<LeftOutEntry> leaveOutUnfitting(BoardFiles& files, QuillnoteState& state) {
  ListedMessages messages(files);
  std::vector<LeftOutEntry> leftOut;
  auto sift = [&](std::vector<MailEntry>& list, bool general) {
    std::erase_if(list, [&](const MailEntry& entry) {
      if (!isListedEntry(entry))
        return false;
      CheckedEntry checked = checkEntry(messages, state, entry, general);
      if (checked.check == EntryCheck::fits)
        return false;
      leftOut.push_back({entry, general, checked});
      return true;
    });
  };
  sift(state.callerMail, false);
  sift(state.generalMail, true);
  return leftOut;
}

} // namespace qb
