// A record of the board's user file (USERS.BBS): the system reads only the name.
#pragma once

#include <span>

#include "records/bytes.h"
#include "records/fields.h"

namespace qb {

struct UserFileRecord {
  static constexpr size_t kSize = 180;
  FixedText<36> userName;
};
UserFileRecord decodeUserFileRecord(std::span<const uint8_t> bytes);
// Zeros after the name (sample boards and tests).
RecordBytes<UserFileRecord> encodeUserFileRecord(const UserFileRecord& record);

} // namespace qb
