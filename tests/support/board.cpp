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
  dir.write(areaDefinitionName(area),
            encodeBoardAreaRecord({std::string(msgPath), areaType}));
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
    UserFileRecord user;
    user.userName.set(name);
    auto record = encodeUserFileRecord(user);
    content.append(record.begin(), record.end());
  }
  dir.write(relative, content);
}

} // namespace qb::test
