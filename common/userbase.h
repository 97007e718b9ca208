// USERBASE.CTL records and the logon record QUILLBOX.DAT.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/bytes.h"

namespace qb {

struct BoardFiles;

struct MailEntry {
  static constexpr size_t kSize = 6;
  int16_t area = 0;
  uint16_t number = 0;
  uint16_t flags = 0; // PVT and RECV only
  bool operator==(const MailEntry&) const = default;
};

struct UserBaseHeader {
  static constexpr size_t kSize = 44;
  std::array<uint8_t, 36> signature{};
  uint16_t generalCount = 0;
  uint16_t userCount = 0;
};

struct UserMailRecord {
  static constexpr size_t kSize = 42;
  FixedText<36> name;
  uint16_t entryCount = 0;
};

// "Quillbox 2.06!\n", 0x1A, then zeros.
std::array<uint8_t, 36> newUserBaseSignature();

UserBaseHeader decodeUserBaseHeader(std::span<const uint8_t> bytes);
Bytes encodeUserBaseHeader(const UserBaseHeader& header);
UserMailRecord decodeUserMailRecord(std::span<const uint8_t> bytes);
Bytes encodeUserMailRecord(const UserMailRecord& record);
MailEntry decodeMailEntry(std::span<const uint8_t> bytes);
Bytes encodeMailEntry(const MailEntry& entry);

// The caller named by the first line of a logon record's bytes: from its third
// character up to its first TAB. A line without a TAB names the caller up to its line
// end; a TAB among the first two characters gives an empty name.
std::string callerNameOf(std::string_view logonBytes);

// Reads QUILLBOX.DAT in the current directory; empty when it cannot be opened.
std::optional<std::string> readCallerName(BoardFiles& files);

} // namespace qb
