/*
 * Decides whose mail a message is by comparing its names with the alias, alert and general pairs.
 * Each question is put to two spellings of the addressee, as stored and as the alias pairs turn
 * it. The rules are only read, and nothing is kept between calls.
 */
#include "records/mailfit.h"

#include <array>

#include "records/names.h"

namespace qb {
namespace {

// The user that the alert pairs tell of mail to `toName`: the last pair that watches
// it wins; empty when none does.
std::string_view watcherOf(const MailRules& rules, std::string_view toName) {
  std::string_view watcher;
  for (const NamePair& pair : rules.alerts)
    if (sameName(toName, pair.secondName.text()))
      watcher = pair.firstName.text();
  return watcher;
}

bool isGeneralPair(const MailRules& rules, std::string_view fromName,
                   std::string_view toName) {
  for (const NamePair& pair : rules.generals)
    if (sameName(toName, pair.secondName.text()) &&
        sameName(fromName, pair.firstName.text()))
      return true;
  return false;
}

} // namespace

std::string afterAliases(std::span<const NamePair> aliases, std::string_view toName) {
  std::string name(toName);
  // One pass, so the order of the pairs counts: with Ghost to Shade before Shade to John Smith,
  // Ghost ends as John Smith; the other way round it would stop at Shade.
  for (const NamePair& pair : aliases)
    if (sameName(name, pair.firstName.text()))
      name = std::string(pair.secondName.text());
  return name;
}

bool isMailOf(const MailRules& rules, std::string_view user,
              const MessageHeader& header) {
  // An empty user must not reach the comparisons, where an empty addressee could pass for him.
  if (user.empty())
    return false;
  std::string_view asStored = header.toName.text();
  std::string switched = afterAliases(rules.aliases, asStored);
  for (std::string_view toName : std::array<std::string_view, 2>{asStored, switched}) {
    if (sameName(toName, user))
      return true;
    std::string_view watcher = watcherOf(rules, toName);
    if (!watcher.empty() && sameName(watcher, user))
      return true;
  }
  return false;
}

bool isGeneralMail(const MailRules& rules, const MessageHeader& header) {
  std::string_view fromName = header.fromName.text();
  std::string_view asStored = header.toName.text();
  return isGeneralPair(rules, fromName, asStored) ||
         isGeneralPair(rules, fromName, afterAliases(rules.aliases, asStored));
}

} // namespace qb
