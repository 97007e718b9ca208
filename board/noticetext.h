// The text of a caller's notice, QUILLBOX.BBS (plain) and QUILLBOX.GBS (ANSI colours),
// and the board's texts it is made of: the notice writer writes it, the inspector of
// the mail base shows it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "board/noticemail.h"

namespace qb {

struct Console;
struct BoardFiles;

// The two notices; the notice writer keeps where each goes in this order.
enum class NoticeStyle { plain = 0, colour = 1 };

// The notice's text with "\n" line ends, as the caller is to see it. Console messages
// about missing sysop text files go to `console`. Reads the AreaMailTable only when
// the caller was found (`callerFound`).
std::string noticeText(NoticeStyle style, Console& console, BoardFiles& files,
                       const NoticeMail& mail);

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

} // namespace qb
