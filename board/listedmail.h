// Whether the message an entry of USERBASE.CTL names is still the mail it was
// recorded for. A board that packs or purges an area gives its numbers to other
// messages, and until the next update has scanned the area again the entries may name
// messages to someone else: the notice lists an entry only while its message fits.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "board/noticemail.h"
#include "records/messageheader.h"

namespace qb {

struct BoardFiles;

// What the message of an entry is now, the first that applies.
enum class EntryCheck {
  fits,      // it is there and still the caller's mail, or general mail
  noArea,    // the area is not in the area list: there is no directory to look in
  gone,      // no message of that number opens
  unread,    // it opens, but its header cannot be read
  otherMail, // it is there, but not the mail that the entry was recorded for
};

struct CheckedEntry {
  EntryCheck check = EntryCheck::fits;
  std::optional<MessageHeader> header; // the header at that number, when read
};

// Opens the messages that the entries name: one open and one read of the header a
// message as a rule, and never a read of a message directory, since the caller waits
// for his notice. Per area it keeps where the messages stand and the spelling of the
// name that opened last, which is tried first.
struct ListedMessages {
  struct AreaFiles {
    bool known = false;
    bool directoryMatched = false; // the directory's own spelling has been looked for
    std::string directory;         // on the host
    size_t spelling = 0;           // of the name that opened last
  };
  explicit ListedMessages(BoardFiles& boardFiles) : files(boardFiles) {}
  BoardFiles& files;
  std::array<AreaFiles, kNoticeAreas> areas;
};

// The message that a listed entry (message number above 0, area 0 to 99) names, and
// whether it still fits: an entry of the caller's own list (EntryList::user) fits
// while the message is his mail (isMailOf), a general entry while the message is
// general mail (isGeneralMail).
CheckedEntry checkEntry(ListedMessages& messages, const NoticeMail& mail,
                        const MailEntry& entry, EntryList list);

struct LeftOutEntry {
  MailEntry entry;
  EntryList list = EntryList::user;
  CheckedEntry checked;
};

// Takes out of the caller's and the general list every entry that a notice would
// list and whose message no longer fits; returns them, the caller's first, each list
// in its order. Entries that no notice lists stay as they are.
std::vector<LeftOutEntry> leaveOutUnfitting(BoardFiles& files, NoticeMail& mail);

} // namespace qb
