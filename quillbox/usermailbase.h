// Who has which messages waiting: the working copy of USERBASE.CTL.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/userbase.h"

namespace qb {

struct QuillboxState;

struct UserMailBase {
  std::array<uint8_t, 36> signature{};
  std::vector<MailEntry> general;
  // Users with mail, kept in compareNames order. (Shape to be settled by its builder.)
};

// The base of a compile: the signature and no entries.
void makeEmptyUserBase(QuillboxState& state);

// Records one message for a user (or for everybody, with `general`).
void addMailEntry(QuillboxState& state, std::string_view name, int16_t area,
                  uint16_t number, uint16_t flags, bool duplicateCheck, bool general);

void loadUserBase(QuillboxState& state);
void saveUserBase(QuillboxState& state, bool readCaller, bool writeWithoutCaller);

} // namespace qb
