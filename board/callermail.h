// Finding the caller's waiting mail in USERBASE.CTL and grouping it by area.
#pragma once

#include "board/noticemail.h"

namespace qb {

struct Console;
struct BoardFiles;

// Reads the caller's name from QUILLBOX.DAT, the general mail of USERBASE.CTL and,
// when the caller has a record there, his record and entries. Walks the file with
// UserBaseReader and stops at the caller's record: a file shorter than its counts ends
// the search, and entries that it does not hold stay zero. Ends the run when
// USERBASE.CTL cannot be opened or read. Returns whether the caller was found.
bool findCallerMail(Console& console, BoardFiles& files, NoticeMail& mail);

// Whether a notice lists the entry: a message number above 0 in an area 0 to 99.
bool isListedEntry(const MailEntry& entry);

// Groups the caller's entries, then the general ones, by area 0 to 99. Entries with
// message number 0 or an area outside 0 to 99 are left out.
void buildAreaMailTable(NoticeMail& mail);

} // namespace qb
