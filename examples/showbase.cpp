// showbase: a readable summary of QUILLBOX.CTL and USERBASE.CTL in a directory
// (the current one by default), for the sample board's demo.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/controlfile.h"
#include "common/fatal.h"
#include "common/names.h"
#include "examples/userbasefile.h"

namespace {

namespace fs = std::filesystem;

// Reads a file of the directory matched without regard to case: the system creates
// some of its files in lower case (quillbox.ctl).
bool readFile(const fs::path& directory, const std::string& name, std::string& content) {
  fs::path path = directory / name;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error))
    if (qb::foldName(entry.path().filename().string()) == qb::foldName(name))
      path = entry.path();
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  content = bytes.str();
  return true;
}

const char* kindOf(uint16_t areaType) {
  if (areaType & qb::kAreaMatrix)
    return "matrix";
  if (areaType & qb::kAreaEcho)
    return "echo";
  return "local";
}

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

void showControlFile(const std::string& bytes) {
  qb::ControlFile control = qb::decodeControlFile(qb::asBytes(bytes));
  const qb::ControlHeader& h = control.header;
  std::printf("QUILLBOX.CTL, %zu bytes\n", bytes.size());
  std::printf("  areas in scan order (area, directory, kind, last message examined):\n");
  size_t areas = qb::areaCount(h.areaList).value_or(0);
  for (size_t i = 0; i < areas; ++i) {
    const qb::AreaRecord& area = control.areas[i];
    std::printf("    %2d  %-14s %-6s  %u to %s\n", h.areaList[i],
                std::string(area.msgPath.text()).c_str(), kindOf(area.areaType),
                area.lastMsgNumber, quoted(area.lastToName.text()).c_str());
  }
  std::printf("  format %u, colours %s, received messages %s (note value %u), "
              "product line %s\n",
              h.noticeFormat, h.coloursConfigured ? "on" : "off",
              h.showReceived ? "shown" : "left out", h.receivedNoteValue,
              h.showCopyright ? "on" : "off");
  std::printf("  link %s, mail %s, nomail %s, path %s, users %s\n",
              quoted(h.linkText.text()).c_str(), quoted(h.mailText.text()).c_str(),
              quoted(h.nomailText.text()).c_str(), quoted(h.pathText.text()).c_str(),
              quoted(h.userFilePath.text()).c_str());
  for (const qb::NetmailRule& rule : control.netmailRules)
    std::printf("  netmail: %s to %d/%d%s%s\n", quoted(rule.name.text()).c_str(),
                rule.net, rule.node, rule.crash ? ", crash" : "",
                rule.move ? ", moved" : ", kept");
  for (const qb::NamePair& pair : control.aliases)
    std::printf("  alias: %s becomes %s\n", quoted(pair.firstName.text()).c_str(),
                quoted(pair.secondName.text()).c_str());
  for (const qb::NamePair& pair : control.alerts)
    std::printf("  alert: %s is told of mail to %s\n",
                quoted(pair.firstName.text()).c_str(),
                quoted(pair.secondName.text()).c_str());
  for (const qb::NamePair& pair : control.generals)
    std::printf("  general: from %s to %s\n", quoted(pair.firstName.text()).c_str(),
                quoted(pair.secondName.text()).c_str());
  std::printf("  user index, %zu names:", control.userIndex.names.size());
  const char* separator = " ";
  for (const qb::UserName& name : control.userIndex.names) {
    std::printf("%s%s", separator, std::string(name.text()).c_str());
    separator = ", ";
  }
  std::printf("\n");
}

std::string entriesText(const std::vector<qb::MailEntry>& entries) {
  std::string text;
  for (const qb::MailEntry& entry : entries) {
    if (!text.empty())
      text += ", ";
    text += std::to_string(entry.area) + "/" + qb::examples::entryText(entry);
  }
  return text.empty() ? "none" : text;
}

void showUserBase(const std::string& bytes) {
  qb::examples::UserBaseFile base = qb::examples::decodeUserBaseFile(qb::asBytes(bytes));
  std::printf(
      "USERBASE.CTL, %zu bytes (entries as area/message, p private, r received)\n",
      bytes.size());
  std::printf("  general mail: %s\n", entriesText(base.general).c_str());
  for (const qb::examples::UserMail& user : base.users)
    std::printf("  %-14s %s\n", (user.name + ":").c_str(),
                entriesText(user.entries).c_str());
}

} // namespace

int main(int argc, char** argv) {
  fs::path directory(argc > 1 ? argv[1] : ".");
  std::string bytes;
  try {
    if (readFile(directory, "QUILLBOX.CTL", bytes))
      showControlFile(bytes);
    else
      std::printf("QUILLBOX.CTL: none\n");
  } catch (const qb::RunEnd& end) {
    std::printf("QUILLBOX.CTL: %s", end.message.c_str());
  }
  if (readFile(directory, "USERBASE.CTL", bytes))
    showUserBase(bytes);
  else
    std::printf("USERBASE.CTL: none\n");
  return 0;
}
