// The configuration compiler: QUILLBOX.CNF into the control header and rule lists.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

struct QuillboxState;

// What a configured name stands for in its rule.
enum class NameRole {
  netmailName,      // the addressee whose messages a netmail rule forwards
  alias,            // the name an alias pair replaces
  aliasTarget,      // the name it puts in its place
  alertUser,        // the user an alert pair tells
  alertWatched,     // the addressee it watches
  generalSender,    // the sender of a general pair
  generalAddressee, // its addressee
};

// A name of a rule as QUILLBOX.CNF gives it, kept for the warnings about names that
// can be given only once the user index is known.
struct ConfiguredName {
  unsigned long line = 0; // as the console counter counts it
  std::string keyword;
  std::string field; // "name", "first name", "second name"
  std::string text;
  NameRole role = NameRole::netmailName;
  size_t listIndex = 0; // the rule's place in its list
  bool blankWarned = false;
};

// Compiles QUILLBOX.CNF into the control header and the rule lists, keeps the rules'
// names in `configuredNames` and warns of a name that begins or ends with a blank.
// Ends the run when QUILLBOX.CNF is missing.
void compileConfiguration(QuillboxState& state);
// The same for a configuration's text: the control header, the rule lists and the
// kept names start afresh. Ends the run at a line it refuses.
void compileConfigurationText(QuillboxState& state, std::string_view content);

} // namespace qb
