// The letter case in which the system spells a file that it creates. The board's file
// system ignores case, but Linux keeps what it is given, and Linux tools (a mail
// processor among them) match names exactly: a new file follows the spelling of its
// neighbours, so that `5.MSG` joins `1.MSG` to `4.MSG` and QUILLBOX.CTL stands beside
// SYSTEM.BBS in the same case. A file that exists already in any case is replaced
// under its own name (pathForCreate).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

struct BoardFiles;

enum class LetterCase { upper, lower };

// The case of a name's letters A-Z: upper or lower when all of them are in that case,
// empty when they are mixed or there are none.
std::optional<LetterCase> letterCaseOf(std::string_view name);
// The name with its letters A-Z in that case; other bytes as they are.
std::string spelledIn(std::string_view name, LetterCase letterCase);
// The case that more of the names have than the other; `tie` when as many names are in
// upper case as in lower case (none at all included). Names of mixed case do not count.
LetterCase majorityCase(const std::vector<std::string>& names, LetterCase tie);

// The board directory's convention, read from the board's own files there: SYSTEM.BBS,
// SYSTEMnn.BBS and MAIL.SYS. Upper case, as DOS writes names, when they do not tell.
LetterCase boardLetterCase(BoardFiles& files);
// A file of the system in the board directory, spelled by its convention
// ("QUILLBOX.CTL" or "quillbox.ctl").
std::string boardFileName(BoardFiles& files, std::string_view upperName);

// The convention of a message directory for a new message file: the case of the
// extension that most of its message files have (".MSG" or ".msg"); lower case when
// they do not tell (an empty directory, a tie), as a mail processor on Linux writes
// its messages and as it looks for them: a "2.MSG" would never be exported.
LetterCase messageLetterCase(BoardFiles& files, std::string_view directoryText);
// The file of message `number` in a directory text, its extension in that case.
std::string newMessageFileName(std::string_view directoryText, long number,
                               LetterCase letterCase);

} // namespace qb
