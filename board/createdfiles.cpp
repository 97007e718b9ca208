/*
 * Chooses the letter case of new file names by a vote among the names already in a directory. A
 * listing is filtered down to the names that count, letterCaseOf classes them, majorityCase
 * tallies the classes, and the winner goes to spelledIn or newMessageFileName. Both results are
 * only text: no file is created or renamed here.
 */
#include "board/createdfiles.h"

#include "board/msgrange.h"
#include "platform/boardfiles.h"
#include "records/areadefinition.h"
#include "records/names.h"

namespace qb {
namespace {

bool isUpperLetter(char c) {
  return c >= 'A' && c <= 'Z';
}
bool isLowerLetter(char c) {
  return c >= 'a' && c <= 'z';
}

bool isBoardDefinitionFile(std::string_view name) {
  return sameName(name, "MAIL.SYS") || areaOfDefinitionName(name).has_value();
}

// "N.msg" in any case of its extension: a file the directory search counts.
bool isMessageFileName(std::string_view name) {
  // The split is at the first dot, so "12.MSG" passes, while "1.2.msg" fails because its tail is
  // ".2.msg".
  size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos || !sameName(name.substr(dot), ".msg"))
    return false;
  return name.substr(0, dot).find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

std::optional<LetterCase> letterCaseOf(std::string_view name) {
  bool upper = false;
  bool lower = false;
  for (char c : name) {
    upper = upper || isUpperLetter(c);
    lower = lower || isLowerLetter(c);
  }
  // Equal flags mean that both cases were seen ("Mail.Sys") or no letter at all ("123").
  if (upper == lower)
    return std::nullopt;
  return upper ? LetterCase::upper : LetterCase::lower;
}

std::string spelledIn(std::string_view name, LetterCase letterCase) {
  std::string spelled(name);
  for (char& c : spelled) {
    if (letterCase == LetterCase::upper && isLowerLetter(c))
      c = static_cast<char>(c - 'a' + 'A');
    else if (letterCase == LetterCase::lower && isUpperLetter(c))
      c = static_cast<char>(c - 'A' + 'a');
  }
  return spelled;
}

LetterCase majorityCase(const std::vector<std::string>& names, LetterCase tie) {
  size_t upper = 0;
  size_t lower = 0;
  for (const std::string& name : names) {
    // An empty result equals neither value and adds to neither count: "System.Bbs", "Mail.Sys" and
    // "system3.bbs" give 0 to 1, so lower wins.
    auto letterCase = letterCaseOf(name);
    if (letterCase == LetterCase::upper)
      ++upper;
    else if (letterCase == LetterCase::lower)
      ++lower;
  }
  if (upper == lower)
    return tie;
  return upper > lower ? LetterCase::upper : LetterCase::lower;
}

LetterCase boardLetterCase(BoardFiles& files) {
  std::vector<std::string> names;
  for (const std::string& name : plainFileNames(cachedListing(files, ".")))
    if (isBoardDefinitionFile(name))
      names.push_back(name);
  return majorityCase(names, LetterCase::upper);
}

std::string boardFileName(BoardFiles& files, std::string_view upperName) {
  return spelledIn(upperName, boardLetterCase(files));
}

LetterCase messageLetterCase(BoardFiles& files, std::string_view directoryText) {
  // Digits have no case: the extensions alone tell.
  std::vector<std::string> extensions;
  // A directory text that resolves to nothing leaves the list empty; the count is then 0 to 0 and
  // the tie value decides.
  if (auto dir = messageDirectoryOf(files, directoryText))
    for (const std::string& name : plainFileNames(cachedListing(files, *dir)))
      if (isMessageFileName(name))
        extensions.push_back(name.substr(name.find('.')));
  return majorityCase(extensions, LetterCase::lower);
}

std::string newMessageFileName(std::string_view directoryText, long number,
                               LetterCase letterCase) {
  // The directory text is joined as it stands and must bring its own separator: "MSGS\" and 5 give
  // "MSGS\5.msg".
  return std::string(directoryText) + std::to_string(number) +
         (letterCase == LetterCase::upper ? ".MSG" : ".msg");
}

} // namespace qb
