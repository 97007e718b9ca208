#include "board/noticetext.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "board/createdfiles.h"
#include "board/diagnostics.h"
#include "board/filesource.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/file.h"
#include "records/fatal.h"
#include "records/text.h"
#include "records/version.h"

namespace qb {
namespace {

constexpr auto kProductLine = joinTexts("Mail notice by Quillbox ", kVersionText, "!\n");
constexpr const char* kDefaultHeadline = "You have mail waiting :";
constexpr const char* kDefaultNoMail =
    "I'm sorry but you currently have no mail waiting\n";
constexpr std::string_view kContinuation =
    "\n                                   "; // 35 blanks
constexpr size_t kTitleLimit = 79;

enum ColourRole {
  areaLabelColour = 0,
  areaNumberColour = 1,
  messageColour = 2,
  separatorColour = 3,
  titleColour = 4,
  numbersLabelColour = 5,
  textColour = 6,
};

struct NoticeWriter {
  NoticeStyle style;
  Console& console;
  BoardFiles& files;
  const NoticeMail& state;
  std::string out;

  bool coloured() const { return style == NoticeStyle::colour; }
  const ControlHeader& header() const { return state.header; }

  // Pair k's SGR sequence in the colour notice, nothing in the plain one.
  std::string colour(ColourRole role) const {
    if (!coloured())
      return {};
    const ColourPair& pair = header().colourPairs[role];
    return formatText("\x1b[%d;%dm", pair.first, pair.second);
  }

  // The sysop's own text in place of a default: the colour notice looks for its
  // ".gbs" form first. Returns false when no form of it can be opened.
  bool copySysopText(std::string_view base) {
    if (coloured()) {
      if (auto text = readBoardText(files, std::string(base) + ".gbs")) {
        out += *text;
        return true;
      }
    }
    if (auto text = readBoardText(files, std::string(base) + ".bbs")) {
      out += *text;
      return true;
    }
    return false;
  }

  // The name that a "could not find" message gives the sysop's file.
  std::string missingName(std::string_view base) const {
    return coloured() ? std::string(base) + ".bbs" : std::string(base);
  }

  void headline() {
    std::string_view base = header().mailText.text();
    if (!base.empty() && copySysopText(base))
      return;
    out += colour(textColour) + kDefaultHeadline;
    if (!base.empty())
      write(console, "Could not find file " + missingName(base) +
                         ". Using default Mail message.\n");
  }

  void noMailText() {
    std::string_view base = header().nomailText.text();
    if (!base.empty() && copySysopText(base))
      return;
    out += colour(textColour) + kDefaultNoMail;
    if (!base.empty())
      write(console,
            "Could not open " + missingName(base) + ". Using default nomail message.\n");
  }

  // The title of an area from its DIR.BBS; none when the area no longer stands in
  // the area list, whose walk ends at its 1000.
  std::optional<std::string> titleOf(size_t area) {
    auto position = areaPosition(header().areaList, static_cast<int16_t>(area));
    if (!position)
      return std::nullopt;
    return areaTitle(files, state.areas[*position].msgPath.text(),
                     knownTitleName(*position));
  }

  // The name under which the last scan found the area's title file, when its record
  // stands at the area's place in the area list; empty when none is known.
  std::string_view knownTitleName(size_t index) const {
    if (index >= state.areaScan.size() ||
        state.areaScan[index].area != header().areaList[index])
      return {};
    return state.areaScan[index].titleName.text();
  }

  void areaLine(size_t area, const std::optional<std::string>& title) {
    std::string number = formatText("%zu:", area);
    out += " \n   " + colour(areaLabelColour) + "Msg Area " + colour(areaNumberColour) +
           number;
    switch (header().noticeFormat) {
    case 1:
      out += " ";
      break;
    case 2:
      // A missing title leaves its line end, so the numbers stand where they would.
      out += " ";
      if (title)
        out += colour(titleColour) + *title;
      else
        out += "\n";
      out += coloured() ? "\n" : "      ";
      break;
    case 3:
      if (coloured())
        out += " ";
      if (title) {
        std::string_view shown = *title;
        if (!shown.empty())
          shown.remove_suffix(1);
        out += colour(titleColour) + "\"" + std::string(shown) + "\"";
      }
      out += "\n               " + colour(numbersLabelColour) + "Message number(s) : ";
      break;
    }
  }

  void areaGroup(size_t area, std::span<const NoticeEntry> entries) {
    uint8_t format = header().noticeFormat;
    std::optional<std::string> title;
    if (format == 2 || format == 3)
      title = titleOf(area);
    areaLine(area, title);
    for (size_t k = 1; k <= entries.size(); ++k) {
      const NoticeEntry& entry = entries[k - 1];
      out +=
          colour(messageColour) + formatText("%u", static_cast<unsigned>(entry.number));
      if (format != 3)
        out += entrySuffix(entry.flags);
      if (k < entries.size())
        out += colour(separatorColour) + ", ";
      if (format == 3 && k % 8 == 0)
        out += kContinuation;
    }
    if (format == 3)
      out += "\n";
  }

  void areaGroups() {
    uint8_t format = header().noticeFormat;
    if (format < 1 || format > 3)
      return;
    const AreaMailTable& table = state.table;
    size_t next = 0;
    for (size_t area = 0; area < kNoticeAreas; ++area) {
      size_t count = table.counts[area];
      if (count == 0)
        continue;
      count = std::min(count, table.entries.size() - next);
      areaGroup(area, std::span(table.entries).subspan(next, count));
      next += count;
    }
  }

  void trailer() {
    const ControlHeader& h = header();
    if (h.showReceived == 0 && h.receivedNoteValue == 0) {
      if (coloured()) {
        int second = h.colourPairs[textColour].second;
        out +=
            formatText("\x1b[1;%dmNOTE: \x1b[0;%dmReceived messages not included.....\n",
                       second, second);
      } else {
        out += "NOTE: Received messages not included.....\n";
      }
    }
    if (h.showCopyright != 0)
      out += colour(textColour) + std::string(textOf(kProductLine));
    if (!h.linkText.empty())
      out += "\x0fS" + std::string(h.linkText.text()) + "\n";
  }

  std::string compose() {
    if (state.callerFound) {
      headline();
      areaGroups();
      out += "\n";
    } else if (state.baseHeader.generalCount == 0) {
      noMailText();
    }
    trailer();
    return std::move(out);
  }
};

// The first line of an area's title file (`name` as the board names it).
std::optional<std::string> titleLine(File& file, std::string_view name) {
  // Only a CR LF line end reads as one character from two bytes, so the first 80
  // bytes hold the longest title.
  std::array<uint8_t, kTitleLimit + 1> raw{};
  size_t n = readOrEnd(file, name, raw);
  std::string text =
      fromDosText(std::string_view(reinterpret_cast<const char*>(raw.data()), n));
  std::string_view line = std::string_view(text).substr(0, kTitleLimit);
  if (size_t feed = line.find('\n'); feed != std::string_view::npos)
    line = line.substr(0, feed + 1);
  // The title is a C text on the board: it ends at a NUL.
  if (size_t nul = line.find('\0'); nul != std::string_view::npos)
    line = line.substr(0, nul);
  if (line.empty())
    return std::nullopt;
  return std::string(line);
}

// The first of `names` in `dir` that opens as a file for reading.
std::optional<File> openFirstOf(const std::string& dir,
                                std::span<const std::string> names) {
  for (const std::string& name : names)
    if (auto file = File::open(joinHostPath(dir, name), OpenMode::read))
      return std::move(*file);
  return std::nullopt;
}

} // namespace

std::string noticeText(NoticeStyle style, Console& console, BoardFiles& files,
                       const NoticeMail& mail) {
  NoticeWriter writer{style, console, files, mail, {}};
  return writer.compose();
}

std::string toDosText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

std::string fromDosText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\x1a')
      break;
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
      continue;
    out += c;
  }
  return out;
}

std::optional<std::string> readBoardText(BoardFiles& files, std::string_view boardName) {
  auto file = openBoardFile(files, boardName, OpenMode::read);
  if (!file)
    return std::nullopt;
  std::string raw;
  if (Status read = file->readRest(raw); !read)
    endUnread(boardName, read.error());
  return fromDosText(raw);
}

std::string areaTitle(BoardFiles& files, std::string_view msgPath,
                      std::string_view knownName) {
  return noticeTitle(files, msgPath, knownName).value_or(std::string(msgPath) + "\n");
}

std::optional<std::string> directoryTitle(BoardFiles& files, std::string_view msgPath) {
  std::string name = std::string(msgPath) + "DIR.BBS";
  auto file = openBoardFile(files, name, OpenMode::read);
  if (!file)
    return std::nullopt;
  return titleLine(*file, name);
}

std::optional<std::string> noticeTitle(BoardFiles& files, std::string_view msgPath,
                                       std::string_view knownName) {
  // The scan, which reads the area's directory anyway, found the file's name: it opens
  // at once. A file since added or renamed is looked for in the spellings boards give
  // it, each with one open: the caller waits for his notice, and a read of a directory
  // of thousands of messages would make him wait for the board's size.
  std::vector<std::string> names;
  for (std::string_view name : {knownName, std::string_view("DIR.BBS"),
                                std::string_view("dir.bbs"), std::string_view("Dir.bbs")})
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
      names.emplace_back(name);
  std::string dir = hostDirectoryOf(hostPathOf(files, std::string(msgPath) + "DIR.BBS"));
  auto file = openFirstOf(dir, names);
  if (!file) {
    // A directory spelt otherwise on disk than on the board: its parent may be read,
    // never the message directory itself.
    auto existing = findExisting(files, dir);
    if (existing && *existing != dir)
      file = openFirstOf(*existing, names);
  }
  if (!file)
    return std::nullopt;
  const std::string& host = file->hostPath();
  return titleLine(*file, std::string(msgPath) + host.substr(host.rfind('/') + 1));
}

} // namespace qb
