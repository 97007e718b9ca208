#include "tests/support/board.h"

namespace qb::test {

MessageHeader makeHeader(std::string_view from, std::string_view to, uint16_t attribute,
                         std::string_view subject, std::string_view date) {
  MessageHeader h;
  h.fromName.set(from);
  h.toName.set(to);
  h.subject.set(subject);
  h.dateText.set(date);
  h.attribute = attribute;
  return h;
}

void writeMessage(const ScratchDir& dir, std::string_view relative,
                  const MessageHeader& header, std::string_view text) {
  auto bytes = encodeMessageHeader(header);
  std::string content(bytes.begin(), bytes.end());
  content.append(text);
  dir.write(relative, content);
}

MessageHeader readHeader(const ScratchDir& dir, std::string_view relative) {
  return decodeMessageHeader(asBytes(dir.read(relative)));
}

void writeAreaDefinition(const ScratchDir& dir, int area, std::string_view msgPath,
                         uint16_t areaType) {
  dir.write(areaDefinitionName(area), encodeBoardAreaRecord(msgPath, areaType));
}

void writeMailSys(const ScratchDir& dir, std::string_view netmailPath, int16_t net,
                  int16_t node) {
  MailSysRecord record;
  record.ownNet = net;
  record.ownNode = node;
  record.netmailPath = std::string(netmailPath);
  dir.write("MAIL.SYS", encodeMailSysRecord(record));
}

void writeUserFile(const ScratchDir& dir, std::string_view relative,
                   const std::vector<std::string>& names) {
  std::string content;
  for (const std::string& name : names) {
    Bytes record = encodeUserFileRecord(name);
    content.append(record.begin(), record.end());
  }
  dir.write(relative, content);
}

Bytes userBaseBytes(const std::vector<MailEntry>& general,
                    const std::vector<UserMail>& users, uint16_t generalCount,
                    uint16_t userCount) {
  UserBaseHeader header;
  header.signature = newUserBaseSignature();
  header.generalCount = generalCount;
  header.userCount = userCount;
  Bytes out = encodeUserBaseHeader(header);
  for (const MailEntry& e : general)
    append(out, encodeMailEntry(e));
  for (const UserMail& user : users) {
    UserMailRecord record;
    record.name.set(user.name);
    record.entryCount = user.countOverride ? user.countOverride
                                           : static_cast<uint16_t>(user.entries.size());
    append(out, encodeUserMailRecord(record));
    for (const MailEntry& e : user.entries)
      append(out, encodeMailEntry(e));
  }
  return out;
}

Bytes userBaseBytes(const std::vector<MailEntry>& general,
                    const std::vector<UserMail>& users) {
  return userBaseBytes(general, users, static_cast<uint16_t>(general.size()),
                       static_cast<uint16_t>(users.size()));
}

} // namespace qb::test
