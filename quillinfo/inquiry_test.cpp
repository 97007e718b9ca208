/*
 * Checks the explanations for unlisted mail through three tables, without a board on disk. For
 * reasonFor, a fixed message that ends in the last reason, notRecorded, is altered by each row,
 * often in more ways than one, so that the order of the tests is pinned down as well as their
 * outcome. The other tables cover the wording of stale entries and the code word of each reason.
 * The detail texts are compared in full, so a change of wording in the code has to be made here
 * too.
 */
#include "quillinfo/inquiry.h"

#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "tests/support/namepair.h"

namespace qb {
namespace {

// Mail from Sysop to All is general; John Smith's alias is Johnny; a rule forwards
// Bill Bond's mail to 9/9 and keeps it, one moves Mary Major's.
ControlFile rules() {
  ControlFile control;
  // Johnny stands for Bill Bond, the name of the rule that keeps its mail, so that one row can
  // reach the rule through the alias.
  control.aliases = {test::namePair("Johnny", "Bill Bond")};
  control.generals = {test::namePair("Sysop", "All")};
  // This rule leaves move at its default, which has to be 0 for reasonFor to answer with
  // forwarded.
  NetmailRule kept;
  kept.name.set("Bill Bond");
  kept.net = 9;
  kept.node = 9;
  NetmailRule moved;
  moved.name.set("Mary Major");
  moved.move = 1;
  control.netmailRules = {kept, moved};
  return control;
}

// Message 5 of the configured local area 1, whose last examined message is 8.
struct Asked {
  ControlFile control = rules();
  AreaView area;
  uint16_t number = 5;
  MessageHeader header;
  // By default he is a known user without an entry for the message, so neither of these facts
  // decides a row that does not change them.
  CallerStanding caller{.inHisList = false, .known = true};

  // Unchanged, the message passes every test: 5 is not above 8, Fred to Bill Bond is no general
  // pair, and Bill Bond's rule does not count while the message is unreceived.
  Asked() {
    area.number = 1;
    area.configured = true;
    area.lastExamined = 8;
    header.fromName.set("Fred");
    header.toName.set("Bill Bond");
  }
};

TEST(ReasonFor, TheFirstReasonThatApplies) {
  struct Case {
    const char* what;
    std::function<void(Asked&)> change;
    Reason reason;
    const char* detail;
  };
  // Sets the whole attribute, so received is the one flag the message has. It captures nothing and
  // also serves as a row's change by itself.
  auto received = [](Asked& a) { a.header.attribute = kAttrReceived; };
  const Case cases[] = {
      {"an area QUILLBOX.CNF does not name",
       [](Asked& a) {
         a.area.configured = false;
         a.area.number = 6;
         // Being in his list would give areaNotShown, so this row also shows that the missing
         // configuration is tested first.
         a.caller.inHisList = true;
       },
       Reason::areaNotConfigured,
       "area 6 is not configured: QUILLBOX.CNF's areas line does not name it"},
      {"in his list, yet not shown",
       [](Asked& a) {
         a.caller.inHisList = true;
         // A pending rescan alone would give notYetScanned; his own entry has to win over it.
         a.area.rescanPending = true;
       },
       Reason::areaNotShown, "in his list, but a notice lists areas 0 to 99 only"},
      {"the area is to be scanned again",
       [](Asked& a) {
         a.area.rescanPending = true;
         // Sysop to All makes this general mail as well, which must not be reported while the area
         // awaits its scan.
         a.header.fromName.set("Sysop");
         a.header.toName.set("All");
       },
       Reason::notYetScanned,
       "not yet scanned: the next update scans the area again from its lowest "
       "message, since its last examined message has changed"},
      {"above the last examined message",
       [](Asked& a) {
         // One above the last examined message 8. The caller is unknown too, but whether he is a
         // user matters only once the message has been examined.
         a.number = 9;
         a.caller.known = false;
       },
       Reason::notYetScanned,
       "not yet scanned: above the last examined message 8 of the area; the next "
       "update examines it"},
      {"the last examined message itself is scanned", [](Asked& a) { a.number = 8; },
       Reason::notRecorded,
       "examined, but not in his list: it has changed since it was examined (a "
       "compile lists it)"},
      {"general mail",
       [](Asked& a) {
         // The pair is stored as Sysop and All, so the changed case checks that the names are
         // compared without regard to it, and the unknown caller that general mail is tested
         // before him.
         a.header.fromName.set("sysop");
         a.header.toName.set("ALL");
         a.caller.known = false;
       },
       Reason::generalMail,
       "general mail: a notice shows it only to a caller with mail of his own"},
      {"no user of the board",
       [&](Asked& a) {
         a.caller.known = false;
         // A received message would be reported as forwarded to 9/9 here if the test for a known
         // user did not come first.
         received(a);
       },
       Reason::notAUser,
       "not a user of the board at the last compile: mail to him is dropped (a "
       "compile after he joined lists it)"},
      {"forwarded and kept, received", received, Reason::forwarded,
       "forwarded to 9/9: the message stays here, marked received"},
      {"forwarded under his alias",
       [&](Asked& a) {
         received(a);
         // No rule is named Johnny; the match comes about only after the alias has been replaced
         // by Bill Bond.
         a.header.toName.set("Johnny");
       },
       Reason::forwarded, "forwarded to 9/9: the message stays here, marked received"},
      {"an echo area forwards nothing",
       [&](Asked& a) {
         received(a);
         // The message is still received and addressed to Bill Bond, so just the kind of area
         // keeps his rule from applying, and the next test answers.
         a.area.kind = AreaKind::echo;
       },
       Reason::received, "received: received messages are left out"},
      {"nor does the netmail area",
       [&](Asked& a) {
         received(a);
         a.area.netmail = true;
       },
       Reason::received, "received: received messages are left out"},
      {"a rule that moves keeps nothing here",
       [&](Asked& a) {
         received(a);
         // Her rule has move 1, so a received message found here is not the copy that forwarding
         // leaves behind.
         a.header.toName.set("Mary Major");
       },
       Reason::received, "received: received messages are left out"},
      {"received messages shown",
       [&](Asked& a) {
         received(a);
         // Addressed to Mary Major because Bill Bond's rule would answer with forwarded, whatever
         // showReceived says.
         a.header.toName.set("Mary Major");
         a.control.header.showReceived = 1;
       },
       Reason::notRecorded,
       "examined, but not in his list: it has changed since it was examined (a "
       "compile lists it)"},
      {"not received, so not forwarded yet", nullptr, Reason::notRecorded,
       "examined, but not in his list: it has changed since it was examined (a "
       "compile lists it)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built afresh for each row, so no change carries over to the next. The last row has no change
    // and checks the message as it stands.
    Asked asked;
    if (c.change)
      c.change(asked);
    UnlistedReason why =
        reasonFor(asked.control, asked.area, asked.number, asked.header, asked.caller);
    EXPECT_EQ(why.reason, c.reason);
    EXPECT_EQ(why.detail, c.detail);
  }
}

TEST(StaleEntryOf, SaysWhatTheNumberHoldsNow) {
  MessageHeader other;
  other.fromName.set("Fred");
  other.toName.set("Jane Doe");
  other.subject.set("Hers");
  // The common end of both otherMail texts; the entry's list decides whether the part before it
  // names the new addressee or just says that it is no general mail.
  const std::string packed =
      ": the area was packed or purged since the last update; the notice leaves it out";
  struct Case {
    LeftOutEntry left;
    bool present;
    std::string detail;
  };
  // An entry is given as area, number and flags, followed by its list and by what the check found.
  // A header goes with otherMail alone, so just those two rows expect the message to be present.
  const Case cases[] = {
      {{{3, 7, 1}, EntryList::user, {EntryCheck::otherMail, other}},
       true,
       "in his list, but the message of this number is now to \"Jane Doe\"" + packed},
      {{{3, 7, 0}, EntryList::general, {EntryCheck::otherMail, other}},
       true,
       "in the general list, but the message of this number is now no general mail" +
           packed},
      {{{3, 9, 0}, EntryList::user, {EntryCheck::gone, std::nullopt}},
       false,
       "in his list, but no message of this number opens: the notice leaves it out"},
      {{{3, 9, 0}, EntryList::general, {EntryCheck::unread, std::nullopt}},
       false,
       "in the general list, but the message of this number cannot be read: the "
       "notice leaves it out"},
      {{{12, 2, 0}, EntryList::user, {EntryCheck::noArea, std::nullopt}},
       false,
       "in his list, but area 12 is not in the area list: the notice has no directory "
       "to look for it in and leaves it out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    UnlistedMessage message = staleEntryOf(c.left);
    EXPECT_EQ(message.area, c.left.entry.area);
    EXPECT_EQ(message.number, c.left.entry.number);
    EXPECT_EQ(message.reason, Reason::staleEntry);
    EXPECT_EQ(message.present, c.present);
    // Without a header the addressee has to stay empty, so nothing of another message shows in the
    // report.
    EXPECT_EQ(message.header.toName.text(), c.present ? "Jane Doe" : "");
    EXPECT_EQ(message.detail, c.detail);
  }
}

TEST(ReasonCode, OneWordForEachReason) {
  // The words are std::string so that the comparison below is by characters; two plain C strings
  // would be compared by address.
  const std::pair<Reason, std::string> codes[] = {
      {Reason::areaNotConfigured, "area-not-configured"},
      {Reason::areaNotShown, "area-not-shown"},
      {Reason::notYetScanned, "not-yet-scanned"},
      {Reason::generalMail, "general-mail"},
      {Reason::notAUser, "not-a-user"},
      {Reason::forwarded, "forwarded"},
      {Reason::received, "received"},
      {Reason::notRecorded, "not-recorded"},
      {Reason::staleEntry, "stale-entry"},
  };
  for (const auto& [reason, code] : codes)
    EXPECT_EQ(reasonCode(reason), code);
}

} // namespace
} // namespace qb
