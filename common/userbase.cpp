#include "common/userbase.h"

#include <cstring>

#include "platform/boardfiles.h"

namespace qb {

std::array<uint8_t, 36> newUserBaseSignature() {
  std::array<uint8_t, 36> signature{};
  const char text[] = "Quillbox 2.06!\n\x1a";
  std::memcpy(signature.data(), text, sizeof text - 1);
  return signature;
}

UserBaseHeader decodeUserBaseHeader(std::span<const uint8_t> bytes) {
  Bytes b = paddedTo(bytes, UserBaseHeader::kSize);
  UserBaseHeader h;
  std::memcpy(h.signature.data(), b.data(), 36);
  h.generalCount = readLe16(b, 40);
  h.userCount = readLe16(b, 42);
  return h;
}

Bytes encodeUserBaseHeader(const UserBaseHeader& h) {
  Bytes b(UserBaseHeader::kSize, 0);
  std::memcpy(b.data(), h.signature.data(), 36);
  writeLe16(b, 40, h.generalCount);
  writeLe16(b, 42, h.userCount);
  return b;
}

UserMailRecord decodeUserMailRecord(std::span<const uint8_t> bytes) {
  Bytes b = paddedTo(bytes, UserMailRecord::kSize);
  UserMailRecord r;
  r.name.decode(b, 0);
  r.entryCount = readLe16(b, 40);
  return r;
}

Bytes encodeUserMailRecord(const UserMailRecord& r) {
  Bytes b(UserMailRecord::kSize, 0);
  r.name.encode(b, 0);
  writeLe16(b, 40, r.entryCount);
  return b;
}

MailEntry decodeMailEntry(std::span<const uint8_t> bytes) {
  Bytes b = paddedTo(bytes, MailEntry::kSize);
  return MailEntry{readLe16s(b, 0), readLe16(b, 2), readLe16(b, 4)};
}

Bytes encodeMailEntry(const MailEntry& e) {
  Bytes b(MailEntry::kSize, 0);
  writeLe16(b, 0, static_cast<uint16_t>(e.area));
  writeLe16(b, 2, e.number);
  writeLe16(b, 4, e.flags);
  return b;
}

std::string callerNameOf(std::string_view logonBytes) {
  // The first line, at most 79 characters, its line end included when it fits.
  std::string_view line = logonBytes.substr(0, std::min<size_t>(logonBytes.size(), 79));
  if (size_t feed = line.find('\n'); feed != std::string_view::npos)
    line = line.substr(0, feed + 1);
  if (size_t nul = line.find('\0'); nul != std::string_view::npos)
    line = line.substr(0, nul);
  size_t tab = line.find('\t');
  if (tab != std::string_view::npos && tab < 2)
    return {};
  if (tab == std::string_view::npos) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.remove_suffix(1);
    tab = line.size();
  }
  if (tab <= 2)
    return {};
  return std::string(line.substr(2, tab - 2));
}

std::optional<std::string> readCallerName(BoardFiles& files) {
  auto file = openBoardFile(files, "QUILLBOX.DAT", OpenMode::read);
  if (!file)
    return std::nullopt;
  std::array<uint8_t, 79> head{};
  size_t n = file->read(head);
  return callerNameOf(std::string_view(reinterpret_cast<const char*>(head.data()), n));
}

} // namespace qb
