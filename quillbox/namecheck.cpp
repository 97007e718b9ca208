#include "quillbox/namecheck.h"

#include <algorithm>
#include <vector>

#include "board/diagnostics.h"
#include "quillbox/state.h"
#include "records/names.h"
#include "records/text.h"

namespace qb {
namespace {

std::string_view trimmed(std::string_view name) {
  size_t start = name.find_first_not_of(" \t");
  if (start == std::string_view::npos)
    return {};
  size_t end = name.find_last_not_of(" \t");
  return name.substr(start, end - start + 1);
}

size_t allowedDistance(std::string_view name) {
  if (name.size() < 4)
    return 0;
  return name.size() < 8 ? 1 : 2;
}

// Whether a later alias pair puts yet another name in place of this pair's own.
bool reAddressedLater(const ControlFile& control, size_t pairIndex) {
  std::string_view target = control.aliases[pairIndex].secondName.text();
  for (size_t j = pairIndex + 1; j < control.aliases.size(); ++j)
    if (sameName(control.aliases[j].firstName.text(), target))
      return true;
  return false;
}

// Whether a rule other than the user lists takes up mail to the name.
bool takenUpByARule(const ControlFile& control, std::string_view name) {
  for (const NamePair& pair : control.alerts)
    if (sameName(pair.secondName.text(), name))
      return true;
  for (const NamePair& pair : control.generals)
    if (sameName(pair.secondName.text(), name))
      return true;
  for (const NetmailRule& rule : control.netmailRules)
    if (sameName(rule.name.text(), name))
      return true;
  return false;
}

std::string lineOf(const ConfiguredName& name) {
  return formatText("QUILLBOX.CNF line %lu (%s): the %s \"%s\"", name.line,
                    name.keyword.c_str(), name.field.c_str(),
                    shownText(name.text).c_str());
}

std::string hintOf(const UserIndex& index, std::string_view name) {
  auto user = nearUser(index, name);
  return user ? " (did you mean \"" + shownText(*user) + "\"?)" : "";
}

void checkName(QuillboxState& state, const ConfiguredName& name) {
  const ControlFile& control = state.control;
  const UserIndex& index = control.userIndex;
  if (name.blankWarned || name.text.empty() || isBoardUser(index, name.text))
    return;
  switch (name.role) {
  case NameRole::alias:
    return;
  case NameRole::alertUser:
    warn(state.diagnostics,
         lineOf(name) +
             " is no user of the board, so nobody is told of the messages to \"" +
             shownText(control.alerts[name.listIndex].secondName.text()) + "\"" +
             hintOf(index, name.text));
    return;
  case NameRole::aliasTarget:
    if (reAddressedLater(control, name.listIndex) || takenUpByARule(control, name.text))
      return;
    warn(state.diagnostics, lineOf(name) +
                                " is no user of the board, so the messages re-addressed "
                                "to it are dropped" +
                                hintOf(index, name.text));
    return;
  default:
    if (auto user = nearUser(index, name.text))
      warn(state.diagnostics, lineOf(name) + " is no user of the board, but \"" +
                                  shownText(*user) + "\" is: mistyped?");
    return;
  }
}

} // namespace

size_t nameDistance(std::string_view a, std::string_view b, size_t limit) {
  if (a.size() > b.size())
    std::swap(a, b);
  if (b.size() - a.size() > limit)
    return limit + 1;
  std::string x = foldName(a);
  std::string y = foldName(b);
  // The edit table row by row (two rows back, for a swap of neighbours). A row whose
  // smallest count passes the limit cannot come back under it.
  std::vector<size_t> before(y.size() + 1);
  std::vector<size_t> previous(y.size() + 1);
  std::vector<size_t> current(y.size() + 1);
  for (size_t j = 0; j <= y.size(); ++j)
    previous[j] = j;
  for (size_t i = 1; i <= x.size(); ++i) {
    current[0] = i;
    size_t smallest = current[0];
    for (size_t j = 1; j <= y.size(); ++j) {
      size_t replace = previous[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
      if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1])
        current[j] = std::min(current[j], before[j - 2] + 1);
      smallest = std::min(smallest, current[j]);
    }
    if (smallest > limit)
      return limit + 1;
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return std::min(previous[y.size()], limit + 1);
}

std::optional<std::string> nearUser(const UserIndex& index, std::string_view name) {
  std::string_view wanted = trimmed(name);
  size_t limit = allowedDistance(wanted);
  std::optional<std::string> best;
  size_t bestDistance = limit + 1;
  for (const UserName& user : index.names) {
    std::string_view candidate = user.text();
    if (sameName(candidate, name))
      continue;
    size_t distance = sameName(trimmed(candidate), wanted)
                          ? 0
                          : nameDistance(trimmed(candidate), wanted, limit);
    if (distance < bestDistance) {
      best = std::string(candidate);
      bestDistance = distance;
      if (distance == 0)
        break;
    }
  }
  if (bestDistance > limit)
    return std::nullopt;
  return best;
}

void checkConfiguredNames(QuillboxState& state) {
  for (const ConfiguredName& name : state.configuredNames)
    checkName(state, name);
}

} // namespace qb
