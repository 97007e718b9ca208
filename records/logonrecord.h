// QUILLBOX.DAT, the logon record that the board writes for each caller: its first line
// names him.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

// The most bytes of the first line that count, its line end included.
inline constexpr size_t kLogonLineLimit = 79;

// The caller named by the first line of a logon record's bytes: from its third
// character up to its first TAB. A line without a TAB names the caller up to its line
// end; a TAB among the first two characters gives an empty name.
std::string callerNameOf(std::string_view logonBytes);

} // namespace qb
