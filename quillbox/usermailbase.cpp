#include "quillbox/usermailbase.h"

#include <algorithm>

#include "board/createdfiles.h"
#include "board/diagnostics.h"
#include "board/filesource.h"
#include "board/logonfile.h"
#include "board/messagefile.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/replacement.h"
#include "quillbox/state.h"
#include "records/fatal.h"
#include "records/text.h"
#include "records/userbasereader.h"

namespace qb {
namespace {

constexpr std::string_view kBaseName = "USERBASE.CTL";

// Adds an entry to a list that is known to exist, under the duplicate rule.
void addToList(MailList& list, const MailEntry& entry, Duplicates duplicates,
               std::string_view owner) {
  bool duplicateCheck = duplicates == Duplicates::skipped;
  // The check's keys are made at the first one: storage that fails then is the
  // duplicate check's.
  if (duplicateCheck && withStorage("Memory allocation error 6.  Abort!\n\n",
                                    [&] { return list.holds(entry); }))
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

void makeEmptyUserBase(QuillboxState& state) {
  state.base = UserMailBase{};
  state.base.signature = newUserBaseSignature();
}

void addMailEntry(QuillboxState& state, std::string_view name, int16_t area,
                  uint16_t number, uint16_t flags, Duplicates duplicates,
                  EntryList list) {
  addMailEntry(state,
               list == EntryList::general ? MailUsers::Key{} : MailUsers::keyOf(name),
               name, area, number, flags, duplicates, list);
}

void addMailEntry(QuillboxState& state, const MailUsers::Key& key, std::string_view name,
                  int16_t area, uint16_t number, uint16_t flags, Duplicates duplicates,
                  EntryList list) {
  MailEntry entry{area, number, flags};
  UserMailBase& base = state.base;
  if (list == EntryList::general) {
    addToList(base.general, entry, duplicates, "general mail");
    return;
  }
  // Once the table knows the user index, one lookup tells a user who has mail from
  // one who gets his first and from a name that is no user. It learns the index at
  // the first name without a record: an update whose mail goes to users who have
  // some already never needs it.
  MailUsers::Match found = base.users.match(key);
  if (!found.user && withStorage("Memory allocation Error 3.  Abort!\n\n", [&] {
        return base.users.useIndex(state.control.userIndex.names);
      }))
    found = base.users.match(key);
  if (found.user) {
    addToList(found.user->mail, entry, duplicates, found.user->name.text());
    return;
  }
  if (!base.users.isIndexed(found))
    return;
  if (base.users.size() >= kMaxMailCount)
    fatal(formatText("\nMore than %zu users with mail: USERBASE.CTL cannot hold them.  "
                     "Abort!\n\n",
                     kMaxMailCount));
  MailList& mail =
      withStorage("Memory allocation Error 3.  Abort!\n\n",
                  [&]() -> MailList& { return base.users.add(name, found).mail; });
  withStorage("Memory allocation error 4.  Abort! \n\n", [&] { mail.append(entry); });
}

void dropAreaEntries(UserMailBase& base, int16_t area) {
  auto dropFrom = [area](MailList& list) {
    std::vector<MailEntry> kept = list.entries;
    std::erase_if(kept, [area](const MailEntry& entry) { return entry.area == area; });
    if (kept.size() != list.entries.size())
      list.replace(std::move(kept));
  };
  dropFrom(base.general);
  for (MailUser& user : base.users)
    dropFrom(user.mail);
}

void dropEmptyUsers(UserMailBase& base) {
  base.users.removeIf([](const MailUser& user) { return user.mail.entries.empty(); });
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

namespace {

// A list's entries encoded in place, a block's worth at most at a time.
void putEntries(BlockWriter& out, std::span<const MailEntry> entries) {
  constexpr size_t kPerBlock = BlockWriter::kBlock / MailEntry::kSize;
  for (size_t at = 0; at < entries.size(); at += kPerBlock) {
    auto part = entries.subspan(at, std::min(kPerBlock, entries.size() - at));
    encodeMailEntries(part, out.room(part.size() * MailEntry::kSize));
  }
}

} // namespace

bool encodeUserBase(const UserMailBase& base, const BlockWriter::Sink& sink) {
  std::vector<const MailUser*> order = base.users.inOrder();
  BlockWriter out(sink);
  UserBaseHeader header;
  header.signature = base.signature;
  header.generalCount = static_cast<uint16_t>(base.general.entries.size());
  header.userCount = static_cast<uint16_t>(order.size());
  out.put(encodeUserBaseHeader(header));
  putEntries(out, base.general.entries);
  for (const MailUser* user : order) {
    UserMailRecord record;
    record.name = user->name;
    record.entryCount = static_cast<uint16_t>(user->mail.entries.size());
    out.put(encodeUserMailRecord(record));
    putEntries(out, user->mail.entries);
  }
  return out.finish();
}

Bytes encodeUserBase(const UserMailBase& base) {
  return joinedBlocks(
      [&](const BlockWriter::Sink& sink) { return encodeUserBase(base, sink); });
}

void loadUserBase(QuillboxState& state) {
  File file =
      openForReading(state.files, kBaseName, "Could not find USERBASE.CTL.  Abort!\n\n");
  FileSource source(file, kBaseName, FileSource::kWalkBlock);
  UserBaseReader reader(source);
  UserMailBase base;
  base.signature = reader.header().signature;
  withStorage("Memory allocation error 302! Abort!\n",
              [&] { base.users.reserve(reader.header().userCount); });
  std::vector<MailEntry> general =
      withRoom("Memory allocation error 301! Abort!\n", reader.entries());
  withStorage("Memory allocation error 301! Abort!\n",
              [&] { base.general.replace(std::move(general)); });
  while (auto record = reader.nextUser()) {
    std::vector<MailEntry> entries =
        withRoom("Memory allocation error 10. Abort!\n", reader.entries());
    if (entries.empty())
      continue;
    // A file whose names repeat (under compareNames) gets one record per name, holding
    // the entries of all of them in file order.
    MailList& list =
        withStorage("Memory allocation error 302! Abort!\n", [&]() -> MailList& {
          MailUsers::Match found = base.users.match(record->name.text());
          return found.user ? found.user->mail
                            : base.users.add(record->name.text(), found).mail;
        });
    withStorage("Memory allocation error 10. Abort!\n", [&] {
      if (list.entries.empty()) {
        list.replace(std::move(entries));
        return;
      }
      for (const MailEntry& entry : entries)
        if (list.entries.size() < kMaxMailCount)
          list.append(entry);
    });
  }
  state.base = std::move(base);
}

void endUncreatedUserBase(QuillboxState& state, const Error& error) {
  std::string path = pathForCreate(state.files, boardFileName(state.files, kBaseName));
  fatal("\nCould not create USERBASE.CTL.  Abort!\n\n",
        fileProblem(kBaseName, path, error));
}

bool saveUserBase(QuillboxState& state, CallerRefresh refresh) {
  std::optional<std::string> caller;
  if (refresh != CallerRefresh::none) {
    caller = readCallerName(state.files);
    if (!caller) {
      write(state.console,
            "\nQUILLBOX.DAT does not exist. Not updating user statistics.\n");
      if (refresh == CallerRefresh::required)
        return false;
    }
  }
  if (caller) {
    if (MailUser* user = state.base.users.find(*caller)) {
      user->mail.replace(reverifyUserMail(state, user->mail.entries));
      if (user->mail.entries.empty())
        state.base.users.remove(*caller);
    }
  }
  std::string path = pathForCreate(state.files, boardFileName(state.files, kBaseName));
  auto replacement = Replacement::begin(path);
  if (!replacement)
    endUncreatedUserBase(state, replacement.error());
  write(state.console, "\n\nWriting USERBASE.CTL...");
  state.base.users.dropLookups();
  // A block at a time: the mail base of a large board is never held twice.
  // The encoder stops at the first block that cannot be written: `written` tells why.
  Status written;
  if (encodeUserBase(state.base, [&](std::span<const uint8_t> block) {
        written = replacement->write(block);
        return written.ok();
      }))
    written = replacement->finish();
  if (!written)
    fatal("\nCould not write USERBASE.CTL.  Abort!\n\n",
          fileProblem(kBaseName, replacement->targetPath(), written.error()));
  state.pendingState.push_back({std::string(kBaseName), path, std::move(*replacement)});
  return true;
}

void removeLogonFile(QuillboxState& state) {
  Status removed = removeBoardFile(state.files, "QUILLBOX.DAT");
  if (removed || removed.error().is(std::errc::no_such_file_or_directory))
    return;
  // The next update refreshes the same caller again: a warning, not a failure.
  warn(state.diagnostics,
       fileProblem("QUILLBOX.DAT", hostPathOf(state.files, "QUILLBOX.DAT"),
                   removed.error()) +
           "; it was not deleted");
}

} // namespace qb
