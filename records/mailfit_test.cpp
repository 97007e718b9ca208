/*
 * Checks the mail rules against one shared set of pairs, asking for made-up headers whose mail
 * they are and whether they are general mail. The order of the shared pairs is part of what is
 * tested: the alias chain and the addressee watched twice would give other answers if their pairs
 * changed places. A failing case prints its description.
 */
#include "records/mailfit.h"

#include <gtest/gtest.h>

#include "tests/support/namepair.h"

namespace qb {
namespace {

// Sets just the two names, since the mail rules read no other field of the header.
MessageHeader headerOf(std::string_view from, std::string_view to) {
  MessageHeader header;
  header.fromName.set(from);
  header.toName.set(to);
  return header;
}

// The rules of a board: John Smith's alias "Sysop", an alias chain Ghost -> Shade ->
// John Smith; Anne Archer and then John Smith watch "Help Desk" (the later pair wins),
// Anne alone watches "Moderator"; mail from "Board" to "All" is general.
MailRules boardRules() {
  MailRules rules;
  rules.aliases = {test::namePair("Sysop", "John Smith"),
                   test::namePair("Ghost", "Shade"),
                   test::namePair("Shade", "John Smith")};
  rules.alerts = {test::namePair("Anne Archer", "Help Desk"),
                  test::namePair("John Smith", "Help Desk"),
                  test::namePair("Anne Archer", "Moderator")};
  rules.generals = {test::namePair("Board", "All")};
  return rules;
}

TEST(MailFit, WhoseMailAMessageIs) {
  struct Case {
    const char* what;
    const char* user;
    const char* from;
    const char* to;
    bool his;
  };
  // Ghost shows the whole path: as stored it is neither John Smith nor watched by anyone, then the
  // alias pass makes it Shade and next John Smith, and the second spelling matches. The pairs work
  // in one direction, so mail to John Smith is not Sysop's.
  const Case cases[] = {
      {"addressed to him", "John Smith", "Peter", "John Smith", true},
      {"in another letter case", "john smith", "Peter", "JOHN SMITH", true},
      {"addressed to another user", "John Smith", "Peter", "Zoe Zed", false},
      {"his alias, not yet switched", "John Smith", "Peter", "sysop", true},
      {"the end of an alias chain", "John Smith", "Peter", "Ghost", true},
      {"the middle of the chain", "John Smith", "Peter", "Shade", true},
      {"an alias is not the user himself", "Sysop", "Peter", "John Smith", false},
      {"the addressee the later alert pair watches for him", "John Smith", "Peter",
       "Help Desk", true},
      {"the earlier pair of the same addressee tells no one", "Anne Archer", "Peter",
       "Help Desk", false},
      {"an addressee only another user watches", "John Smith", "Peter", "Moderator",
       false},
      {"the watcher of an alert", "Anne Archer", "Peter", "moderator", true},
      {"general mail is nobody's own", "John Smith", "Board", "All", false},
      {"an empty name stands for nobody", "", "Peter", "", false},
  };
  MailRules rules = boardRules();
  for (const Case& c : cases)
    EXPECT_EQ(isMailOf(rules, c.user, headerOf(c.from, c.to)), c.his) << c.what;
}

TEST(MailFit, GeneralMailNeedsThePairsSenderAndAddressee) {
  MailRules rules = boardRules();
  // Everyone matches no general pair as stored; this alias turns it into All, so the second
  // spelling is the one that matches.
  rules.aliases.push_back(test::namePair("Everyone", "All"));
  EXPECT_TRUE(isGeneralMail(rules, headerOf("board", "ALL")));
  EXPECT_TRUE(isGeneralMail(rules, headerOf("Board", "Everyone"))) << "an alias of All";
  EXPECT_FALSE(isGeneralMail(rules, headerOf("Peter", "All"))) << "another sender";
  EXPECT_FALSE(isGeneralMail(rules, headerOf("Board", "John Smith")))
      << "another addressee";
  // Default rules hold empty lists, so there is no pair to match.
  EXPECT_FALSE(isGeneralMail(MailRules{}, headerOf("Board", "All"))) << "no pairs";
}

} // namespace
} // namespace qb
