#include "quillinfo/textreport.h"

#include "records/names.h"
#include "records/text.h"
#include "records/userbasecodec.h"

namespace qb {
namespace {

constexpr size_t kWidth = 78;

std::string quoted(std::string_view boardText) {
  return "\"" + visible(boardText) + "\"";
}

const char* yesNo(bool value, const char* yes, const char* no) {
  return value ? yes : no;
}

std::string numbersText(const std::vector<uint16_t>& numbers) {
  if (numbers.empty())
    return "none";
  return formatText("%u-%u (%zu)", static_cast<unsigned>(numbers.front()),
                    static_cast<unsigned>(numbers.back()), numbers.size());
}

// Words joined by ", ", broken into lines of the report's width.
std::string wrapped(const std::vector<std::string>& words, std::string_view indent) {
  std::string out;
  std::string line(indent);
  for (size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i] + (i + 1 < words.size() ? "," : "");
    if (line.size() > indent.size() && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line = std::string(indent);
    }
    if (line.size() > indent.size())
      line += " ";
    line += word;
  }
  if (line.size() > indent.size())
    out += line + "\n";
  return out;
}

void configuration(std::string& out, const QuillinfoState& state) {
  const ControlHeader& h = state.control.header;
  out += "QUILLBOX.CTL, compiled from QUILLBOX.CNF\n";
  out += formatText("  format %u; colours %s; received messages %s; product line %s\n",
                    h.noticeFormat, yesNo(h.coloursConfigured != 0, "on", "off"),
                    h.showReceived != 0        ? "shown"
                    : h.receivedNoteValue == 0 ? "left out, with the note"
                                               : "left out, without the note",
                    yesNo(h.showCopyright != 0, "shown", "not shown"));
  out += "  link " + quoted(h.linkText.text()) + "; mail " + quoted(h.mailText.text()) +
         "; nomail " + quoted(h.nomailText.text()) + "; path " +
         quoted(h.pathText.text()) + "; users " + quoted(h.userFilePath.text()) + "\n";
  if (h.coloursConfigured != 0) {
    static constexpr const char* kRoles[] = {
        "\"Msg Area\"",          "area number", "message numbers", "separators", "title",
        "\"Message number(s)\"", "texts"};
    std::vector<std::string> pairs;
    for (size_t k = 0; k < h.colourPairs.size(); ++k)
      pairs.push_back(formatText("%s %d;%d", kRoles[k], h.colourPairs[k].first,
                                 h.colourPairs[k].second));
    out += "  colours:\n" + wrapped(pairs, "    ");
  }
  if (state.mailSys)
    out += formatText("  MAIL.SYS: this board is %d/%d, its netmail directory %s\n",
                      state.mailSys->ownNet, state.mailSys->ownNode,
                      visible(state.mailSys->netmailPath).c_str());
  else
    out += "  MAIL.SYS: none\n";
}

void areaLines(std::string& out, const std::vector<AreaView>& areas) {
  for (const AreaView& area : areas) {
    std::string line = formatText("  %4d  %-6s  %-16s %-14s", area.number,
                                  kindName(area.kind), visible(area.directory).c_str(),
                                  area.directoryFound ? numbersText(area.numbers).c_str()
                                                      : "no directory");
    if (area.configured)
      line += formatText(" %5u %s", static_cast<unsigned>(area.lastExamined),
                         quoted(area.lastAddressee).c_str());
    out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    std::string notes = "        " + (area.title ? visible(*area.title) : "(no title)");
    if (area.netmail)
      notes += "; the netmail area";
    if (area.rescanPending)
      notes += "; the next update scans it again from its lowest message";
    out += notes + "\n";
  }
}

void rules(std::string& out, const ControlFile& control) {
  out += "\nRules\n";
  if (control.netmailRules.empty() && control.aliases.empty() && control.alerts.empty() &&
      control.generals.empty())
    out += "  none\n";
  for (const NetmailRule& rule : control.netmailRules)
    out += formatText("  netmail %s to %d/%d%s, %s\n", quoted(rule.name.text()).c_str(),
                      rule.net, rule.node, rule.crash ? ", crash" : "",
                      rule.move ? "moved" : "kept");
  for (const NamePair& pair : control.aliases)
    out += "  alias " + quoted(pair.firstName.text()) + " becomes " +
           quoted(pair.secondName.text()) + "\n";
  for (const NamePair& pair : control.alerts)
    out += "  alert " + quoted(pair.firstName.text()) + " is told of mail to " +
           quoted(pair.secondName.text()) + "\n";
  for (const NamePair& pair : control.generals)
    out += "  general mail from " + quoted(pair.firstName.text()) + " to " +
           quoted(pair.secondName.text()) + "\n";
}

// "3p   from Peter Nash: "Modem"", under its area's heading.
std::string entryLine(const EntryView& view, std::string_view owner) {
  std::string number =
      std::to_string(view.entry.number) + std::string(entrySuffix(view.entry.flags));
  std::string line = formatText("      %-6s ", number.c_str());
  if (view.general)
    line += "general, ";
  if (!view.header)
    return line + "(no such message)";
  const MessageHeader& h = *view.header;
  line += "from " + visible(h.fromName.text());
  if (view.general || !sameName(h.toName.text(), owner))
    line += " to " + visible(h.toName.text());
  line += ": " + quoted(h.subject.text());
  if (view.receivedSince)
    line += " (received since; the update after his next call drops it)";
  return line;
}

std::string areaHeading(const EntryView& view) {
  std::string heading = formatText("    area %d", view.entry.area);
  if (view.areaTitle)
    heading += ", " + visible(*view.areaTitle);
  else if (!view.header)
    heading += " (not configured)";
  if (!view.shown)
    heading += " (a notice lists areas 0 to 99 only)";
  return heading + "\n";
}

// The entries in their order, under a heading whenever the area changes.
void entries(std::string& out, const std::vector<EntryView>& views,
             std::string_view owner) {
  for (size_t i = 0; i < views.size(); ++i) {
    if (i == 0 || views[i].entry.area != views[i - 1].entry.area)
      out += areaHeading(views[i]);
    out += entryLine(views[i], owner) + "\n";
  }
}

std::string count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string visible(std::string_view boardText, LineFeeds lineFeeds) {
  std::string out;
  for (char c : boardText) {
    auto byte = static_cast<unsigned char>(c);
    bool control =
        (byte < 0x20 && !(c == '\n' && lineFeeds == LineFeeds::kept)) || byte == 0x7f;
    if (!control)
      out += c;
    else
      out += std::string("^") + static_cast<char>(byte == 0x7f ? '?' : byte + 0x40);
  }
  return out;
}

std::string reportText(const QuillinfoState& state, const Report& report) {
  std::string out;
  configuration(out, state);
  out += "\nAreas, in scan order\n"
         "  area  kind    directory        messages       last examined, to\n";
  areaLines(out, report.areas);
  if (!report.otherAreas.empty()) {
    out += "\nAreas of the board that QUILLBOX.CNF does not configure\n";
    areaLines(out, report.otherAreas);
  }
  rules(out, state.control);
  const auto& names = state.control.userIndex.names;
  out +=
      "\nUser index of the last compile: " + count(names.size(), "name", "names") + "\n";
  std::vector<std::string> words;
  words.reserve(names.size());
  for (const UserName& name : names)
    words.push_back(visible(name.text()));
  out += wrapped(words, "  ");
  if (!state.baseFound) {
    out += "\nUSERBASE.CTL: none\n";
    return out;
  }
  out += "\nUSERBASE.CTL, the waiting messages (p private, r received)\n";
  out += "  general mail: " + count(report.general.size(), "message", "messages") + "\n";
  entries(out, report.general, "");
  for (const UserView& user : report.users) {
    out += "  " + visible(user.name) + ": " +
           count(user.entries.size(), "message", "messages") + "\n";
    entries(out, user.entries, user.name);
  }
  return out;
}

std::string inquiryText(const UserInquiry& inquiry) {
  std::string out =
      visible(inquiry.name) + ": " +
      (inquiry.boardUser ? "a user of the board"
                         : "no user of the board at the last compile") +
      "; " +
      (inquiry.record ? "his record in USERBASE.CTL is " + quoted(*inquiry.record)
                      : std::string("no record in USERBASE.CTL")) +
      "\n";
  out += "\nHis next notice, QUILLBOX.BBS:\n";
  std::string notice = visible(inquiry.notice, LineFeeds::kept);
  size_t at = 0;
  while (at < notice.size()) {
    size_t end = notice.find('\n', at);
    if (end == std::string::npos)
      end = notice.size();
    out += "    " + notice.substr(at, end - at) + "\n";
    at = end + 1;
  }
  out += "\nListed: " + count(inquiry.listed.size(), "message", "messages") + "\n";
  entries(out, inquiry.listed, inquiry.name);
  out += "\nNot listed: " + count(inquiry.notListed.size(), "message", "messages") + "\n";
  for (const UnlistedMessage& message : inquiry.notListed) {
    std::string where =
        std::to_string(message.area) + "/" + std::to_string(message.number) +
        std::string(entrySuffix(message.header.attribute & kEntryFlagMask));
    if (message.present)
      out += formatText("    %-9s from %s: %s\n", where.c_str(),
                        visible(message.header.fromName.text()).c_str(),
                        quoted(message.header.subject.text()).c_str());
    else
      out += formatText("    %-9s (no such message)\n", where.c_str());
    out += "              " + visible(message.detail) + "\n";
  }
  return out;
}

} // namespace qb
