// The inspector's answers as text for the sysop. The board's texts are written as
// code page 437, which the console shows as UTF-8 (see run.cpp); their control bytes
// are spelt out as "^O" and so on, so that nothing of the board steers the terminal.
#pragma once

#include <string>
#include <string_view>

#include "quillinfo/inquiry.h"
#include "quillinfo/mailbase.h"

namespace qb {

std::string reportText(const QuillinfoState& state, const Report& report);
std::string inquiryText(const UserInquiry& inquiry);

// What becomes of a line feed in a board text made visible.
enum class LineFeeds { shown, kept };

// A board text with its control bytes in caret notation ("\x0f" is "^O"); line feeds
// too, unless they are kept as they are.
std::string visible(std::string_view boardText, LineFeeds lineFeeds = LineFeeds::shown);

} // namespace qb
