// The two rules of the scan that change stored messages: alias switching and netmail
// forwarding. Both work on the message in the current header, whose file is open.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/bytes.h"

namespace qb {

class File;
struct QuillboxState;

// Puts the alias pair's own name into the current header's addressee and rewrites the
// header at the start of the file `sourceName`; the file stays open.
void switchAlias(QuillboxState& state, File& message, size_t pairIndex,
                 std::string_view sourceName);

// Forwards the current message by a netmail rule: writes a copy into the netmail
// directory and deletes the source (a rule with move) or marks it received and notes
// where it went. True when the source was deleted. Out of an echo area nothing is
// forwarded and the file stays open; otherwise it is closed on return. When the copy
// cannot be written completely the source is left as it was, and false is returned.
// The copy never replaces a file: it takes the first free number above the netmail
// directory's highest (see createNumberedFile).
bool forwardNetmail(QuillboxState& state, File& message, size_t ruleIndex,
                    std::string_view sourceName, size_t areaIndex);

// The copy's text: the source text cut into pieces (after each line feed, after 99
// bytes, at the end) with every piece written up to its first NUL.
std::string forwardedText(std::string_view sourceText);

} // namespace qb
