#include "quillbox/configuration.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/diagnostics.h"
#include "board/filesource.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "quillbox/state.h"
#include "records/fatal.h"
#include "records/names.h"
#include "records/text.h"

namespace qb {
namespace {

constexpr std::string_view kConfigName = "QUILLBOX.CNF";
// A line is read in pieces of at most this many bytes, as the operator's old files
// expect: a longer line goes on as a line of its own.
constexpr size_t kLineLimit = 255;

// The delimiter sets; each field of each keyword has its own.
constexpr std::string_view kSpace = " ";
constexpr std::string_view kCommaSpaceCr = ", \r";
constexpr std::string_view kComma = ",";
constexpr std::string_view kCommaCr = ",\r";
constexpr std::string_view kSpaceCr = " \r";

// The text of a line, cut field by field. A field starts after the delimiters that
// lead it and ends at the next delimiter, which is consumed. Nothing but delimiters
// left means the field is missing, and so is every field after it.
struct FieldCutter {
  std::string_view rest;

  std::optional<std::string_view> cut(std::string_view delimiters) {
    size_t start = rest.find_first_not_of(delimiters);
    if (start == std::string_view::npos) {
      rest = {};
      return std::nullopt;
    }
    size_t end = rest.find_first_of(delimiters, start);
    std::string_view field =
        rest.substr(start, end == std::string_view::npos ? end : end - start);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return field;
  }

  int16_t cutNumber(std::string_view delimiters) {
    auto field = cut(delimiters);
    return field ? readDecimal(*field) : int16_t{0};
  }
};

// One line being compiled: where it stands in the file, for the refusals.
struct LineContext {
  unsigned long number = 0;
  std::string_view keyword;
};

[[noreturn]] void refuseLine(const LineContext& line, const std::string& what) {
  fatal(formatText("\nQUILLBOX.CNF line %lu (%.*s): %s.  Abort!\n", line.number,
                   static_cast<int>(line.keyword.size()), line.keyword.data(),
                   what.c_str()));
}

// Texts and names are never cut short: a shortened path or name would point at
// another file or another user.
template <size_t N>
void storeText(FixedText<N>& field, std::string_view text, const LineContext& line,
               const char* what) {
  if (text.size() > FixedText<N>::capacity)
    refuseLine(line, formatText("the %s is longer than %zu characters", what,
                                FixedText<N>::capacity));
  // Zeros behind the text: nothing of an earlier line's text stays in the file.
  field = {};
  field.set(text);
}

// The lists' counts are 16-bit in the file; one more entry would wrap them.
template <typename T>
T& appendEntry(std::vector<T>& list, const LineContext& line, const char* memoryMessage) {
  if (list.size() >= kMaxListCount)
    refuseLine(line, formatText("more than %zu lines of this keyword", kMaxListCount));
  return withStorage(memoryMessage, [&]() -> T& { return list.emplace_back(); });
}

void compileAreas(ControlHeader& header, FieldCutter& fields, const LineContext& line) {
  std::vector<int16_t> areas;
  std::optional<std::string_view> field = fields.cut(kCommaSpaceCr);
  while (field) {
    if (areas.size() == kMaxAreas)
      refuseLine(line, formatText("more than %zu areas", kMaxAreas));
    areas.push_back(readDecimal(*field));
    field = fields.cut(kComma);
  }
  // Entries after the end marker keep what an earlier line left there; no reader
  // looks past the marker.
  for (size_t i = 0; i < areas.size(); ++i)
    header.areaList[i] = areas[i];
  header.areaList[areas.size()] = kAreaListEnd;
}

void compileColours(ControlHeader& header, FieldCutter& fields) {
  header.coloursConfigured = 1;
  for (ColourPair& pair : header.colourPairs) {
    pair.first = fields.cutNumber(kCommaSpaceCr);
    pair.second = fields.cutNumber(kCommaSpaceCr);
  }
}

template <size_t N>
void compileText(FixedText<N>& field, FieldCutter& fields, const LineContext& line) {
  storeText(field, fields.cut(kCommaSpaceCr).value_or(""), line, "text");
}

void compileReceived(ControlHeader& header, FieldCutter& fields) {
  auto word = fields.cut(kCommaSpaceCr);
  header.showReceived = word && sameName(*word, "nodisplay") ? 0 : 1;
  header.receivedNoteValue = static_cast<uint8_t>(fields.cutNumber(kSpaceCr));
}

void compileCopyright(ControlHeader& header, FieldCutter& fields) {
  auto word = fields.cut(kCommaSpaceCr);
  if (word && sameName(*word, "display"))
    header.showCopyright = 1;
}

// net/node, split at the first "/". A field without one, or none at all, names no
// address, and a rule that forwarded to 0/0 would send the operator's mail nowhere.
void splitAddress(NetmailRule& rule, std::string_view field, const LineContext& line) {
  size_t slash = field.find('/');
  if (slash == std::string_view::npos)
    refuseLine(line, "the net/node field holds no \"/\"");
  rule.net = readDecimal(field.substr(0, slash));
  rule.node = readDecimal(field.substr(slash + 1));
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Keeps where a name of a rule stands, and warns of a blank at either end: the blank
// is part of the name, which then matches nobody ("alias Johnny, John Smith").
void noteName(QuillboxState& state, const LineContext& line, const char* field,
              std::string_view text, NameRole role, size_t listIndex) {
  bool leading = !text.empty() && isBlank(text.front());
  bool trailing = !text.empty() && isBlank(text.back());
  state.configuredNames.push_back({line.number, std::string(line.keyword), field,
                                   std::string(text), role, listIndex,
                                   leading || trailing});
  if (!leading && !trailing)
    return;
  const char* where = leading && trailing ? "begins and ends"
                      : leading           ? "begins"
                                          : "ends";
  warn(state.diagnostics,
       formatText("QUILLBOX.CNF line %lu (%.*s): the %s \"%s\" %s with a blank",
                  line.number, static_cast<int>(line.keyword.size()), line.keyword.data(),
                  field, shownText(text).c_str(), where));
}

void compileNetmail(QuillboxState& state, FieldCutter& fields, const LineContext& line) {
  ControlFile& control = state.control;
  auto name = fields.cut(kCommaCr);
  NetmailRule& rule =
      appendEntry(control.netmailRules, line, "Memory allocation error 101. Abort !\n");
  storeText(rule.name, name.value_or(""), line, "name");
  noteName(state, line, "name", rule.name.text(), NameRole::netmailName,
           control.netmailRules.size() - 1);
  splitAddress(rule, fields.cut(kComma).value_or(""), line);
  auto crash = fields.cut(kComma);
  rule.crash = crash && sameName(*crash, "CRASH") ? 1 : 0;
  auto move = fields.cut(kCommaCr);
  rule.move = move && sameName(*move, "MOVE") ? 1 : 0;
  control.header.netmailRuleCount = static_cast<uint16_t>(control.netmailRules.size());
}

void compileNamePair(QuillboxState& state, std::vector<NamePair>& list, uint16_t& count,
                     FieldCutter& fields, const LineContext& line,
                     const char* memoryMessage, NameRole firstRole, NameRole secondRole) {
  auto first = fields.cut(kCommaCr);
  NamePair& pair = appendEntry(list, line, memoryMessage);
  storeText(pair.firstName, first.value_or(""), line, "first name");
  storeText(pair.secondName, fields.cut(kCommaCr).value_or(""), line, "second name");
  count = static_cast<uint16_t>(list.size());
  noteName(state, line, "first name", pair.firstName.text(), firstRole, list.size() - 1);
  noteName(state, line, "second name", pair.secondName.text(), secondRole,
           list.size() - 1);
}

// A keyword whose one field is a text of the control header.
template <auto field>
void compileHeaderText(QuillboxState& state, FieldCutter& fields,
                       const LineContext& line) {
  compileText(state.control.header.*field, fields, line);
}

// How the fields behind one keyword are compiled.
using KeywordCompiler = void (*)(QuillboxState&, FieldCutter&, const LineContext&);

struct KeywordRule {
  std::string_view name;
  KeywordCompiler compile;
};

// Every keyword of QUILLBOX.CNF with what its line compiles into.
constexpr KeywordRule kKeywords[] = {
    {"areas",
     [](QuillboxState& state, FieldCutter& fields, const LineContext& line) {
       compileAreas(state.control.header, fields, line);
     }},
    {"colors", [](QuillboxState& state, FieldCutter& fields,
                  const LineContext&) { compileColours(state.control.header, fields); }},
    {"link", compileHeaderText<&ControlHeader::linkText>},
    {"mail", compileHeaderText<&ControlHeader::mailText>},
    {"path", compileHeaderText<&ControlHeader::pathText>},
    {"nomail", compileHeaderText<&ControlHeader::nomailText>},
    {"users", compileHeaderText<&ControlHeader::userFilePath>},
    {"format",
     [](QuillboxState& state, FieldCutter& fields, const LineContext&) {
       state.control.header.noticeFormat =
           static_cast<uint8_t>(fields.cutNumber(kCommaSpaceCr));
     }},
    {"rmsgs", [](QuillboxState& state, FieldCutter& fields,
                 const LineContext&) { compileReceived(state.control.header, fields); }},
    {"copyright",
     [](QuillboxState& state, FieldCutter& fields, const LineContext&) {
       compileCopyright(state.control.header, fields);
     }},
    {"netmail", compileNetmail},
    {"alias",
     [](QuillboxState& state, FieldCutter& fields, const LineContext& line) {
       compileNamePair(state, state.control.aliases, state.control.header.aliasCount,
                       fields, line, "Memory allocation error 102. Abort !\n",
                       NameRole::alias, NameRole::aliasTarget);
     }},
    {"general",
     [](QuillboxState& state, FieldCutter& fields, const LineContext& line) {
       compileNamePair(state, state.control.generals, state.control.header.generalCount,
                       fields, line, "Memory allocation error 103. Abort !\n",
                       NameRole::generalSender, NameRole::generalAddressee);
     }},
    {"alert",
     [](QuillboxState& state, FieldCutter& fields, const LineContext& line) {
       compileNamePair(state, state.control.alerts, state.control.header.alertCount,
                       fields, line, "Memory allocation error 109. Abort !\n",
                       NameRole::alertUser, NameRole::alertWatched);
     }},
};

const KeywordRule* findKeyword(std::string_view word) {
  for (const KeywordRule& entry : kKeywords)
    if (sameName(word, entry.name))
      return &entry;
  return nullptr;
}

// A file saved by a Linux editor ends its lines in a bare line feed; read it as the
// carriage return and line feed that every field rule expects. This comes before the
// lines are cut into pieces, so that a long line breaks where the same line of a DOS
// file would.
std::string bareLineFeedsToCrLf(std::string_view content) {
  std::string out;
  out.reserve(content.size());
  for (size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '\n' && (i == 0 || content[i - 1] != '\r'))
      out += '\r';
    out += content[i];
  }
  return out;
}

std::vector<std::string> splitConfigurationLines(std::string_view rawContent) {
  std::string content = bareLineFeedsToCrLf(rawContent);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < content.size()) {
    std::string_view piece = std::string_view(content).substr(at, kLineLimit);
    size_t feed = piece.find('\n');
    if (feed != std::string_view::npos)
      piece = piece.substr(0, feed + 1);
    at += piece.size();
    std::string line(piece);
    // The line is a C text: a NUL byte ends it.
    if (size_t nul = line.find('\0'); nul != std::string::npos)
      line.resize(nul);
    lines.push_back(std::move(line));
  }
  return lines;
}

} // namespace

void compileConfigurationText(QuillboxState& state, std::string_view content) {
  ControlFile& control = state.control;
  control.netmailRules.clear();
  control.aliases.clear();
  control.generals.clear();
  control.alerts.clear();
  control.header.netmailRuleCount = 0;
  control.header.aliasCount = 0;
  control.header.generalCount = 0;
  control.header.alertCount = 0;
  control.header.coloursConfigured = 0;
  control.header.areaList[0] = kAreaListEnd;
  state.configuredNames.clear();
  unsigned long counter = 1;
  for (const std::string& text : splitConfigurationLines(content)) {
    writeProgress(state.console, formatText("\b\b\b%03lu", counter));
    LineContext line{counter++, {}};
    if (text.starts_with('%'))
      continue;
    FieldCutter fields{text};
    auto word = fields.cut(kSpace);
    const KeywordRule* keyword = word ? findKeyword(*word) : nullptr;
    if (!keyword)
      continue;
    line.keyword = keyword->name;
    keyword->compile(state, fields, line);
  }
}

void compileConfiguration(QuillboxState& state) {
  write(state.console, "Compiling configuration table :   ");
  File file =
      openForReading(state.files, kConfigName, "\nCan't find QUILLBOX.CNF !    Abort!\n");
  Bytes content = readAll(file, kConfigName);
  compileConfigurationText(
      state,
      std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

} // namespace qb
