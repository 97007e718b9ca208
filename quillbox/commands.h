// The entry of the operator's tool: screen clear, banner, command word, usage screen.
#pragma once

#include <string_view>
#include <vector>

#include "records/version.h"

namespace qb {

struct Console;
struct Diagnostics;
struct QuillboxState;

// The two lines that head every run, and the operator-interrupt text.
inline constexpr auto kBannerText = joinTexts(
    "Quillbox ", kVersionText,
    "!  Copyright (c) the Quillbox authors. All rights reserved.\n"
    "Please report faults to the Quillbox authors with the text shown above.\n");
inline constexpr std::string_view kBanner = textOf(kBannerText);
inline constexpr auto kInterruptTextBytes =
    joinTexts("\n\nQuillbox ", kVersionText,
              "!\n"
              "Copyright (c) the Quillbox authors. All rights reserved.\n"
              "Abnormal program termination. Operator pressed Cntrl-C\n\n");
inline constexpr std::string_view kInterruptText = textOf(kInterruptTextBytes);

// Runs the program for its arguments (without the program name); returns the exit
// status of a normal end. Fatal ends are thrown (see records/fatal.h).
int runQuillbox(Console& console, Diagnostics& diagnostics,
                const std::vector<std::string_view>& args);

// Matches a command word: whole word, letters A-Z folded.
bool isCommandWord(std::string_view word, std::string_view command);

void runCompile(QuillboxState& state);
void runUpdate(QuillboxState& state);

} // namespace qb
