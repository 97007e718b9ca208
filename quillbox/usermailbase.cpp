#include "quillbox/usermailbase.h"

#include <algorithm>
#include <cerrno>

#include "common/createdfiles.h"
#include "common/diagnostics.h"
#include "common/fatal.h"
#include "common/filesource.h"
#include "common/logonfile.h"
#include "common/messagefile.h"
#include "common/text.h"
#include "common/userbasereader.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/replacement.h"
#include "quillbox/state.h"

namespace qb {
namespace {

constexpr std::string_view kBaseName = "USERBASE.CTL";

uint64_t keyOf(const MailEntry& entry) {
  return (static_cast<uint64_t>(static_cast<uint16_t>(entry.area)) << 32) |
         (static_cast<uint64_t>(entry.number) << 16) | entry.flags;
}

// Adds an entry to a list that is known to exist, under the duplicate rule.
void addToList(MailList& list, const MailEntry& entry, bool duplicateCheck,
               std::string_view owner) {
  if (duplicateCheck && list.holds(entry))
    return;
  if (list.entries.size() >= kMaxMailCount)
    fatal(
        formatText("\nMore than %zu waiting messages for %.*s: USERBASE.CTL cannot hold "
                   "them.  Abort!\n\n",
                   kMaxMailCount, static_cast<int>(owner.size()), owner.data()));
  withStorage(duplicateCheck ? "Memory allocation error 6.  Abort!\n\n"
                             : "Memory allocation error 5.  Abort!\n\n",
              [&] { list.append(entry); });
}

} // namespace

bool MailList::holds(const MailEntry& entry) const {
  return keys.contains(keyOf(entry));
}

void MailList::append(const MailEntry& entry) {
  entries.push_back(entry);
  keys.insert(keyOf(entry));
}

void MailList::replace(std::vector<MailEntry> kept) {
  entries = std::move(kept);
  keys.clear();
  for (const MailEntry& entry : entries)
    keys.insert(keyOf(entry));
}

void makeEmptyUserBase(QuillboxState& state) {
  state.base = UserMailBase{};
  state.base.signature = newUserBaseSignature();
}

void addMailEntry(QuillboxState& state, std::string_view name, int16_t area,
                  uint16_t number, uint16_t flags, bool duplicateCheck, bool general) {
  MailEntry entry{area, number, flags};
  UserMailBase& base = state.base;
  if (general) {
    addToList(base.general, entry, duplicateCheck, "general mail");
    return;
  }
  if (auto user = base.users.find(name); user != base.users.end()) {
    addToList(user->second, entry, duplicateCheck, user->first);
    return;
  }
  if (!isBoardUser(state.control.userIndex, name))
    return;
  if (base.users.size() >= kMaxMailCount)
    fatal(formatText("\nMore than %zu users with mail: USERBASE.CTL cannot hold them.  "
                     "Abort!\n\n",
                     kMaxMailCount));
  MailList& list =
      withStorage("Memory allocation Error 3.  Abort!\n\n", [&]() -> MailList& {
        return base.users.emplace(std::string(name), MailList{}).first->second;
      });
  withStorage("Memory allocation error 4.  Abort! \n\n", [&] { list.append(entry); });
}

void dropAreaEntries(UserMailBase& base, int16_t area) {
  auto dropFrom = [area](MailList& list) {
    std::vector<MailEntry> kept = list.entries;
    std::erase_if(kept, [area](const MailEntry& entry) { return entry.area == area; });
    if (kept.size() != list.entries.size())
      list.replace(std::move(kept));
  };
  dropFrom(base.general);
  for (auto& [name, list] : base.users)
    dropFrom(list);
}

void dropEmptyUsers(UserMailBase& base) {
  std::erase_if(base.users, [](const auto& user) { return user.second.entries.empty(); });
}

std::vector<MailEntry> reverifyUserMail(QuillboxState& state,
                                        std::span<const MailEntry> entries) {
  const ControlFile& control = state.control;
  std::vector<MailEntry> kept;
  withStorage("\n\nMemory allocation error 7! Abort!\n",
              [&] { kept.reserve(entries.size()); });
  for (const MailEntry& entry : entries) {
    // An area that is no longer configured has no directory to look in.
    auto position = areaPosition(control.header.areaList, entry.area);
    if (!position)
      continue;
    const AreaRecord& record = control.areas[*position];
    auto header = readMessageHeader(state.files,
                                    messageFileName(record.msgPath.text(), entry.number));
    if (!header)
      continue;
    if (control.header.showReceived == 0 && (header->attribute & kAttrReceived) != 0)
      continue;
    kept.push_back({entry.area, entry.number,
                    static_cast<uint16_t>(header->attribute & kEntryFlagMask)});
  }
  return kept;
}

Bytes encodeUserBase(const UserMailBase& base) {
  UserBaseHeader header;
  header.signature = base.signature;
  header.generalCount = static_cast<uint16_t>(base.general.entries.size());
  header.userCount = static_cast<uint16_t>(base.users.size());
  size_t entries = base.general.entries.size();
  for (const auto& [name, list] : base.users)
    entries += list.entries.size();
  Bytes out;
  out.reserve(UserBaseHeader::kSize + base.users.size() * UserMailRecord::kSize +
              entries * MailEntry::kSize);
  append(out, encodeUserBaseHeader(header));
  for (const MailEntry& entry : base.general.entries)
    append(out, encodeMailEntry(entry));
  for (const auto& [name, list] : base.users) {
    UserMailRecord record;
    record.name.set(name);
    record.entryCount = static_cast<uint16_t>(list.entries.size());
    append(out, encodeUserMailRecord(record));
    for (const MailEntry& entry : list.entries)
      append(out, encodeMailEntry(entry));
  }
  return out;
}

void loadUserBase(QuillboxState& state) {
  File file =
      openForReading(state.files, kBaseName, "Could not find USERBASE.CTL.  Abort!\n\n");
  FileSource source(file, kBaseName);
  UserBaseReader reader(source);
  UserMailBase base;
  base.signature = reader.header().signature;
  std::vector<MailEntry> general =
      reader.entries("Memory allocation error 301! Abort!\n");
  withStorage("Memory allocation error 301! Abort!\n",
              [&] { base.general.replace(std::move(general)); });
  while (auto record = reader.nextUser()) {
    std::vector<MailEntry> entries =
        reader.entries("Memory allocation error 10. Abort!\n");
    if (entries.empty())
      continue;
    // A file whose names repeat (under compareNames) gets one record per name, holding
    // the entries of all of them in file order.
    MailList& list =
        withStorage("Memory allocation error 302! Abort!\n", [&]() -> MailList& {
          return base.users[std::string(record->name.text())];
        });
    withStorage("Memory allocation error 10. Abort!\n", [&] {
      for (const MailEntry& entry : entries)
        if (list.entries.size() < kMaxMailCount)
          list.append(entry);
    });
  }
  state.base = std::move(base);
}

bool saveUserBase(QuillboxState& state, bool readCaller, bool writeWithoutCaller) {
  std::optional<std::string> caller;
  if (readCaller) {
    caller = readCallerName(state.files);
    if (!caller) {
      write(state.console,
            "\nQUILLBOX.DAT does not exist. Not updating user statistics.\n");
      if (!writeWithoutCaller)
        return false;
    }
  }
  if (caller) {
    if (auto user = state.base.users.find(*caller); user != state.base.users.end()) {
      user->second.replace(reverifyUserMail(state, user->second.entries));
      if (user->second.entries.empty())
        state.base.users.erase(user);
    }
  }
  Bytes bytes = encodeUserBase(state.base);
  std::string path = pathForCreate(state.files, boardFileName(state.files, kBaseName));
  auto replacement = Replacement::begin(path);
  if (!replacement) {
    int error = errno;
    fatal("\nCould not create USERBASE.CTL.  Abort!\n\n",
          fileProblem(kBaseName, path, error));
  }
  write(state.console, "\n\nWriting USERBASE.CTL...");
  if (!replacement->write(bytes) || !replacement->finish())
    fatal("\nCould not write USERBASE.CTL.  Abort!\n\n",
          fileProblem(kBaseName, replacement->targetPath(), replacement->error()));
  state.pendingState.push_back({std::string(kBaseName), path, std::move(*replacement)});
  return true;
}

void removeLogonFile(QuillboxState& state) {
  if (removeBoardFile(state.files, "QUILLBOX.DAT") || errno == ENOENT)
    return;
  int error = errno;
  // The next update refreshes the same caller again: a warning, not a failure.
  warn(state.diagnostics,
       fileProblem("QUILLBOX.DAT", hostPathOf(state.files, "QUILLBOX.DAT"), error) +
           "; it was not deleted");
}

} // namespace qb
