// The notice files QUILLBOX.BBS (plain) and QUILLBOX.GBS (ANSI colours) put in place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "board/noticetext.h"
#include "platform/replacement.h"
#include "quillnote/state.h"

namespace qb {

struct Console;
struct BoardFiles;

// Writes QUILLBOX.BBS, resp. QUILLBOX.GBS, beside the old notice and syncs it. Nothing
// replaces the old notice until the returned replacement is committed (commitNotice),
// so that both notices of one logon are whole before either is put in place. When it
// cannot be written, the old notices are removed (removeOldNotices) and the run ends,
// naming the file: a caller is never shown the notice of the caller before him.
Replacement writeNotice(Console& console, BoardFiles& files, const QuillnoteState& state);
Replacement writeColourNotice(Console& console, BoardFiles& files,
                              const QuillnoteState& state);

struct NoticeRemovalFailure {
  NoticeStyle style;
  Error error; // of the file that stays
};
// Where the notices are to go (QuillnoteState::noticePaths): taken before the old
// ones are removed, so that a notice stored under another letter case is replaced
// under its own name.
void findNoticePaths(BoardFiles& files, QuillnoteState& state);
// Removes both notices of the last logon, QUILLBOX.BBS and QUILLBOX.GBS (one left from
// a configuration with colours too), before the new ones take their place. Returns
// what could not be removed.
std::optional<NoticeRemovalFailure> removeOldNotices(BoardFiles& files);
// Puts a written notice in place; ends the run as writeNotice does when that fails.
void commitNotice(BoardFiles& files, Replacement& notice, NoticeStyle style);

} // namespace qb
