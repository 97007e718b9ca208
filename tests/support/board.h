// Builds the board's files in a scratch directory for tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/boardrecords.h"
#include "tests/support/testsupport.h"
#include "tests/support/userbasebytes.h"

namespace qb::test {

MessageHeader makeHeader(std::string_view from, std::string_view to,
                         uint16_t attribute = 0, std::string_view subject = "Subject",
                         std::string_view date = "22 Dec 26  01:00:00");

// A message file: its 190-byte header and its text, as given (no NUL is added).
void writeMessage(const ScratchDir& dir, std::string_view relative,
                  const MessageHeader& header, std::string_view text = "Text\r");
MessageHeader readHeader(const ScratchDir& dir, std::string_view relative);

// SYSTEM.BBS (area 0) or SYSTEMn.BBS in the scratch directory.
void writeAreaDefinition(const ScratchDir& dir, int area, std::string_view msgPath,
                         uint16_t areaType = 0);
void writeMailSys(const ScratchDir& dir, std::string_view netmailPath, int16_t net,
                  int16_t node);
void writeUserFile(const ScratchDir& dir, std::string_view relative,
                   const std::vector<std::string>& names);

} // namespace qb::test
