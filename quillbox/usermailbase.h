// Who has which messages waiting: the working copy of USERBASE.CTL.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "quillbox/mailusers.h"
#include "records/bytes.h"
#include "records/names.h"
#include "records/userbasecodec.h"

namespace qb {

struct QuillboxState;

// The most records one 16-bit count of USERBASE.CTL can tell of: the users with mail,
// and the entries of one list.
inline constexpr size_t kMaxMailCount = 65535;

struct UserMailBase {
  std::array<uint8_t, 36> signature{};
  MailList general;
  MailUsers users;
};

// The base of a compile: the signature and no entries.
void makeEmptyUserBase(QuillboxState& state);

// Whether an entry equal in area, number and flags to one the list holds is added
// again: a recompiled area records anew entries that the list may hold already.
enum class Duplicates { added, skipped };

// Records one message for a user, or for everybody (the name is then not looked at).
// A name that is neither a user with mail nor in the user index is dropped. Ends the
// run when a list or the users would pass what USERBASE.CTL can count.
void addMailEntry(QuillboxState& state, std::string_view name, int16_t area,
                  uint16_t number, uint16_t flags, Duplicates duplicates, EntryList list);
// The same for a name whose key the caller has made already.
void addMailEntry(QuillboxState& state, const MailUsers::Key& key, std::string_view name,
                  int16_t area, uint16_t number, uint16_t flags, Duplicates duplicates,
                  EntryList list);

// Takes every entry of an area out of the general list and every user's list, before
// a recompile of that area records again the ones that still hold. A user record left
// without entries stays until dropEmptyUsers, so that it keeps its spelling when the
// rescan gives it entries again.
void dropAreaEntries(UserMailBase& base, int16_t area);
// Removes the user records that hold no entry.
void dropEmptyUsers(UserMailBase& base);

// The entries whose message still exists in a configured area and, unless received
// messages are shown, has not been received; each with the message's current flags.
std::vector<MailEntry> reverifyUserMail(QuillboxState& state,
                                        std::span<const MailEntry> entries);

// Fills the base from USERBASE.CTL (update), read whole by UserBaseReader: a record
// left without entries carries no mail and is not kept. Ends the run when the file
// cannot be opened or read.
void loadUserBase(QuillboxState& state);

// What a save of the mail base does with the caller named in QUILLBOX.DAT.
enum class CallerRefresh {
  none,     // no caller is read (compile)
  ifCalled, // the caller, if QUILLBOX.DAT names one, is refreshed; the base is written
  required, // the same, but without QUILLBOX.DAT nothing is written
};

// Refreshes the caller as `refresh` says and writes the new USERBASE.CTL beside the
// old one, into the run's pending state files; true when it did. Once the state files
// are committed, the run deletes QUILLBOX.DAT (removeLogonFile): a run killed before
// that refreshes the same caller again next time, which changes nothing.
bool saveUserBase(QuillboxState& state, CallerRefresh refresh);
// Ends the run as a USERBASE.CTL that cannot be made for `error` ends it; a board on a
// read-only file system ends so before it is scanned.
[[noreturn]] void endUncreatedUserBase(QuillboxState& state, const Error& error);
void removeLogonFile(QuillboxState& state);

// The bytes of USERBASE.CTL for a base, handed to `sink` a block at a time
// (BlockWriter), so that the file is never held whole; the users stand in compareNames
// order. False when the sink refused a block.
bool encodeUserBase(const UserMailBase& base, const BlockWriter::Sink& sink);
Bytes encodeUserBase(const UserMailBase& base);

} // namespace qb
