// MAIL.SYS: the board's own address and its netmail directory.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "records/fields.h"

namespace qb {

struct MailSysRecord {
  static constexpr size_t kSize = 174;
  static constexpr size_t kPathWidth = 160;
  int16_t ownNode = 0;
  // The text from offset 8 up to its NUL or the net number: it may fill its field.
  std::string netmailPath;
  int16_t ownNet = 0;
};
// Bytes beyond the buffer read as zero.
MailSysRecord decodeMailSysRecord(std::span<const uint8_t> bytes);
// Zeros in the fields the system does not interpret; a path is cut to 159 bytes so
// that its NUL fits.
RecordBytes<MailSysRecord> encodeMailSysRecord(const MailSysRecord& record);

} // namespace qb
