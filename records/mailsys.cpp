/*
 * Lists the record's offsets and members once, and decoding and encoding both use that list, so a
 * change to the layout reaches both.
 */
#include "records/mailsys.h"

namespace qb {
namespace {

constexpr auto kMailSysFields = [](auto& f) {
  f(0, &MailSysRecord::ownNode);
  f.unused(2, 6);
  f(8, &MailSysRecord::netmailPath, MailSysRecord::kPathWidth);
  f(168, &MailSysRecord::ownNet);
  f.unused(170, 4);
};
// The widths add up to `kSize`: 2 + 6 + 160 + 2 + 4 = 174.
static_assert(fieldsCoverRecord<MailSysRecord>(kMailSysFields));

} // namespace

MailSysRecord decodeMailSysRecord(std::span<const uint8_t> bytes) {
  return decodeFields<MailSysRecord>(bytes, kMailSysFields);
}

RecordBytes<MailSysRecord> encodeMailSysRecord(const MailSysRecord& record) {
  return encodeFields(record, kMailSysFields);
}

} // namespace qb
