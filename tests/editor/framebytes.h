// The editor's frame as its bytes, written out by hand from the layout the sysop sees,
// for tests to compare the editor's output with.
#pragma once

#include <string>
#include <string_view>

namespace qb::test {

// The banner text of the frame's first row.
inline constexpr std::string_view kFrameBanner =
    "Quillbox 2.06!  Copyright (c) the Quillbox authors. All rights reserved.";

// Rows 12 to 22: the command menu, one newline-ended write each.
std::string menuRowBytes();
// Rows 1 to 22 as they are written to a script's stream, the clear first.
std::string frameBytes();

} // namespace qb::test
