#include "records/userfilerecord.h"

namespace qb {
namespace {

constexpr auto kUserFields = [](auto& f) {
  f(0, &UserFileRecord::userName);
  f.unused(36, 144);
};
static_assert(fieldsCoverRecord<UserFileRecord>(kUserFields));

} // namespace

UserFileRecord decodeUserFileRecord(std::span<const uint8_t> bytes) {
  return decodeFields<UserFileRecord>(bytes, kUserFields);
}

RecordBytes<UserFileRecord> encodeUserFileRecord(const UserFileRecord& record) {
  return encodeFields(record, kUserFields);
}

} // namespace qb
