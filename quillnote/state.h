// The run state of the notice writer: the mail of one logon's caller and where his
// notices go.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "board/noticemail.h"
#include "platform/file.h"

namespace qb {

struct QuillnoteState {
  NoticeMail mail;
  // Where the plain and the colour notice go: the spelling of the notices of the last
  // logon, taken before they are removed, or the board's name for a new one.
  std::array<std::string, 2> noticePaths;
  // The mode and owner of those notices, for the new ones: the old are gone by then.
  std::array<std::optional<FileOwnership>, 2> noticeOwnership;
};

} // namespace qb
