// The notice files QUILLBOX.BBS (plain) and QUILLBOX.GBS (ANSI colours).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/replacement.h"
#include "quillnote/state.h"

namespace qb {

struct Console;
struct BoardFiles;

// The values index QuillnoteState::noticePaths.
enum class NoticeStyle { plain = 0, colour = 1 };

// The notice's text with "\n" line ends, as the caller is to see it. Console messages
// about missing sysop text files go to `console`. Reads the AreaMailTable only when
// the caller was found.
std::string noticeText(NoticeStyle style, Console& console, BoardFiles& files,
                       const QuillnoteState& state, bool found);

// The text as DOS stores it, the inverse of fromDosText: every line feed gets a CR
// before it, whether one stands there already or not.
std::string toDosText(std::string_view text);

// The board's text convention: a CR right before a line feed is dropped and a 0x1A
// ends the text.
std::string fromDosText(std::string_view bytes);

// A board text file read whole in that convention; empty when it cannot be opened.
std::optional<std::string> readBoardText(BoardFiles& files, std::string_view boardName);

// The first line of the area's DIR.BBS (at most 79 characters, its line end included
// when it falls within them), or the area's directory text and a line feed when there
// is no such file or it is empty. The file is found as noticeTitle finds it.
std::string areaTitle(BoardFiles& files, std::string_view msgPath,
                      std::string_view knownName = {});
// That first line, empty when the area has no DIR.BBS or its first line is empty.
// The name is matched in any case, which may read the message directory.
std::optional<std::string> directoryTitle(BoardFiles& files, std::string_view msgPath);
// The same line as the notice finds it, with one open a spelling and no read of the
// message directory: `knownName`, what the last scan found the file under, then
// DIR.BBS, dir.bbs and Dir.bbs.
std::optional<std::string> noticeTitle(BoardFiles& files, std::string_view msgPath,
                                       std::string_view knownName = {});

// Writes QUILLBOX.BBS, resp. QUILLBOX.GBS, beside the old notice and syncs it. Nothing
// replaces the old notice until the returned replacement is committed (commitNotice),
// so that both notices of one logon are whole before either is put in place. When it
// cannot be written, the old notices are removed (removeOldNotices) and the run ends,
// naming the file: a caller is never shown the notice of the caller before him.
Replacement writeNotice(Console& console, BoardFiles& files, const QuillnoteState& state,
                        bool found);
Replacement writeColourNotice(Console& console, BoardFiles& files,
                              const QuillnoteState& state, bool found);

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
