/*
 * Checks how a board's waiting-mail base is filled, reverified, saved as USERBASE.CTL and loaded
 * again. The fixtures build on one another: MailBase starts each test with an empty base and a
 * small user index, Reverify adds message files on disk, and SaveAndLoad adds mail whose messages
 * are partly received or gone. Tests put entries in through add, then compare the lists in
 * state->base or the exact bytes of the file. Conditions that end the run arrive as a thrown
 * RunEnd, whose status and text are compared. Saving takes two steps, since saveUserBase leaves a
 * pending file that has to be committed before the logon record is removed.
 */
#include "quillbox/usermailbase.h"

#include <filesystem>

#include "quillbox/boardstate_test.h"
#include "records/fatal.h"
#include "tests/support/runend.h"

namespace qb {
namespace {

using test::baseHeaderBytes;
using test::BoardState;
using test::entryBytes;
using test::makeHeader;
using test::userRecordBytes;
using Entries = std::vector<MailEntry>;

// The defaults of add append to the user list without looking for a duplicate, so a test that
// wants the check has to ask for Duplicates::skipped.
class MailBase : public BoardState {
protected:
  void SetUp() override {
    makeEmptyUserBase(*state);
    // The names are picked for their order: "ADA" is a prefix of "Adam" but for case, "bob" is
    // lower case among capitals, and "_Sysop" and "\x90mile" fall on either side of the letters.
    setUsers({"John Smith", "Mary Major", "_Sysop", "Adam", "\x90mile", "ADA", "bob"});
  }
  void add(std::string_view name, int16_t area, uint16_t number, uint16_t flags,
           Duplicates duplicates = Duplicates::added, EntryList list = EntryList::user) {
    addMailEntry(*state, name, area, number, flags, duplicates, list);
  }
};

TEST_F(MailBase, MailForANameThatIsNoUserIsDropped) {
  add("Nobody Here", 1, 5, 0);
  // The unknown name is tried with the duplicate check too, and it must not slip into the general
  // list in either mode.
  add("Nobody Here", 1, 6, 0, Duplicates::skipped);
  EXPECT_TRUE(state->base.users.empty());
  EXPECT_TRUE(state->base.general.entries.empty());
}

// The user index is searched as compareNames orders it: a name that only begins or
// only ends like a user is no user, and a name of 35 characters fills its slot.
TEST_F(MailBase, TheUserIndexKnowsExactlyItsNamesInAnyCase) {
  // Capitalizing the first of the 35 letters still gives the same name, while a 36th letter must
  // make it a stranger rather than be cut off to fit.
  const std::string full(35, 'q');
  setUsers({"Ada", "Adam", full, "\x90mile"});
  struct Case {
    std::string name;
    bool user;
  } cases[] = {{"ADAM", true},
               {"ada", true},
               {"Ad", false},
               {"Adamx", false},
               {"Q" + full.substr(1), true},
               {full + "q", false},
               {"\x90MILE", true},
               {"\x90mil", false},
               {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each name, as the record made for an earlier one would otherwise be counted
    // again below.
    makeEmptyUserBase(*state);
    add(c.name, 1, 5, 0);
    EXPECT_EQ(state->base.users.size(), c.user ? 1u : 0u);
  }
}

TEST_F(MailBase, NamesDifferingInCaseShareOneRecordSpelledAsTheFirst) {
  add("john smith", 1, 5, 1);
  add("John Smith", 2, 7, 0);
  add("JOHN SMITH", 1, 9, 4);
  // The record takes the spelling of the first add, not the "John Smith" of the user index, and
  // the later spellings join it in order of arrival.
  ASSERT_EQ(usersWithMail(), std::vector<std::string>{"john smith"});
  EXPECT_EQ(entriesOf("John Smith"), (Entries{{1, 5, 1}, {2, 7, 0}, {1, 9, 4}}));
}

TEST_F(MailBase, UsersStandInCompareNamesOrderWhateverTheOrderOfArrival) {
  // Only A-Z fold: "_" (0x5F) sorts before every letter and 0x90 after all of them,
  // which neither a plain byte order nor a locale's case folding gives.
  for (std::string_view name : {"bob", "\x90mile", "Adam", "Mary Major", "_Sysop", "ADA"})
    add(name, 1, 1, 0);
  // In plain byte order "Mary Major" (0x4D) would come before "bob" (0x62); folded, b comes before
  // m. "ADA" precedes "Adam" because it is the shorter of two names that agree so far.
  EXPECT_EQ(usersWithMail(), (std::vector<std::string>{"_Sysop", "ADA", "Adam", "bob",
                                                       "Mary Major", "\x90mile"}));
}

TEST_F(MailBase, DuplicateRuleComparesAreaNumberAndFlags) {
  struct Case {
    const char* what;
    MailEntry entry;
    Duplicates duplicates;
    bool added;
  } cases[] = {
      {"same entry, checked", {1, 5, 1}, Duplicates::skipped, false},
      {"same entry, unchecked", {1, 5, 1}, Duplicates::added, true},
      {"flags changed", {1, 5, 5}, Duplicates::skipped, true},
      {"other area", {2, 5, 1}, Duplicates::skipped, true},
      {"other number", {1, 6, 1}, Duplicates::skipped, true},
  };
  // Both lists follow the same rule, so each case runs once against Mary Major's own list and once
  // against the general one.
  for (EntryList list : {EntryList::user, EntryList::general}) {
    bool general = list == EntryList::general;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (general ? " (general)" : " (user)"));
      makeEmptyUserBase(*state);
      // The first entry is {1, 5, 1}; a checked second one is dropped just when area, number and
      // flags agree, so {1, 5, 5} is still appended.
      add("Mary Major", 1, 5, 1, Duplicates::added, list);
      add("Mary Major", c.entry.area, c.entry.number, c.entry.flags, c.duplicates, list);
      Entries expected{{1, 5, 1}};
      if (c.added)
        expected.push_back(c.entry);
      EXPECT_EQ(general ? state->base.general.entries : entriesOf("Mary Major"),
                expected);
    }
  }
}

TEST_F(MailBase, GeneralMailIgnoresTheNameAndTheUserIndex) {
  add("Nobody Here", 3, 12, 0, Duplicates::added, EntryList::general);
  add("John Smith", 3, 13, 1, Duplicates::added, EntryList::general);
  EXPECT_EQ(state->base.general.entries, (Entries{{3, 12, 0}, {3, 13, 1}}));
  EXPECT_TRUE(state->base.users.empty());
}

TEST_F(MailBase, ListsStopAtWhatASixteenBitCountHolds) {
  // Numbers 0 to 65534 fill the list with 65535 distinct entries, the highest count 16 bits can
  // hold.
  for (uint32_t n = 0; n < kMaxMailCount; ++n)
    add("Adam", 1, static_cast<uint16_t>(n), 0);
  try {
    // Flags of 1 make this entry differ from the stored {1, 1, 0}, so it is a real 65536th entry
    // and not a repeat.
    add("Adam", 1, 1, 1);
    FAIL() << "a list of 65536 entries was accepted";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status, 3);
    EXPECT_NE(end.message.find("65535 waiting messages for Adam"), std::string::npos);
    EXPECT_TRUE(end.message.ends_with("Abort!\n\n"));
  }
  // The refused entry must not have been appended before the run ended.
  EXPECT_EQ(entriesOf("Adam").size(), kMaxMailCount);
  // A duplicate that would not be added does not end the run.
  EXPECT_NO_THROW(add("Adam", 1, 7, 0, Duplicates::skipped));
}

TEST_F(MailBase, UsersWithMailStopAtWhatASixteenBitCountHolds) {
  std::vector<std::string> names;
  // The loop includes kMaxMailCount itself, giving 65536 names: one more than can have mail, kept
  // for the last add.
  for (uint32_t n = 0; n <= kMaxMailCount; ++n)
    names.push_back("User " + std::to_string(n));
  setUsers(names);
  for (uint32_t n = 0; n < kMaxMailCount; ++n)
    add(names[n], 1, 1, 0);
  try {
    add(names.back(), 1, 1, 0);
    FAIL() << "a 65536th user was accepted";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status, 3);
    EXPECT_NE(end.message.find("users with mail"), std::string::npos);
  }
  // The limit is on users with mail, not on the index, which holds 65536 names here without ending
  // the run.
  EXPECT_EQ(state->base.users.size(), kMaxMailCount);
  EXPECT_NO_THROW(add(names.front(), 1, 2, 0)); // an existing user still gets mail
}

class Reverify : public MailBase {
protected:
  void SetUp() override {
    MailBase::SetUp();
    // The areas are given as DOS paths with backslashes, and the files below mix "5.msg" with
    // "6.MSG", so the lookup has to find a message whatever the case of its name.
    setAreas({{1, "MSGS\\1\\"}, {2, "msgs\\2\\"}});
    dir.write("MSGS/1/5.msg", messageBytes(makeHeader("A", "Adam", 0x0001), "x"));
    // Of attribute 0x0105 the entry keeps 0x0001 and 0x0004, which is the 5 expected once received
    // messages are shown.
    dir.write("MSGS/1/6.MSG",
              messageBytes(makeHeader("A", "Somebody Else", 0x0105), "x"));
    dir.write("msgs/2/9.msg", messageBytes(makeHeader("A", "Adam", 0x0000), "x"));
    dir.write("msgs/2/3.msg", "short"); // a header of zeros: neither PVT nor RECV
  }
};

TEST_F(Reverify, KeepsExistingUnreceivedMessagesWithTheirCurrentFlags) {
  // Entry flags as recorded then; the file decides now. The addressee is not looked at.
  Entries given{{1, 5, 0}, {1, 6, 1}, {2, 9, 1}, {1, 7, 0}, {2, 3, 5}, {3, 5, 0}};
  state->control.header.areaList[3] = 3; // behind the end marker: not an area
  // {1, 6} is dropped as received, {1, 7} has no file and area 3 is no area. {2, 3, 5} stays
  // although its file is short: the missing header bytes count as zero, so its flags turn from 5
  // to 0.
  EXPECT_EQ(reverifyUserMail(*state, given), (Entries{{1, 5, 1}, {2, 9, 0}, {2, 3, 0}}));
  // With received messages shown, {1, 6} comes back in its old place, while the entries without a
  // file or an area stay out.
  state->control.header.showReceived = 1;
  EXPECT_EQ(reverifyUserMail(*state, given),
            (Entries{{1, 5, 1}, {1, 6, 5}, {2, 9, 0}, {2, 3, 0}}));
}

class SaveAndLoad : public MailBase {
protected:
  void SetUp() override {
    MailBase::SetUp();
    setAreas({{1, "M1\\"}});
    dir.write("M1/1.msg", messageBytes(makeHeader("A", "Adam"), ""));
    dir.write("M1/2.msg", messageBytes(makeHeader("A", "Adam", kAttrReceived), ""));
    // Of Adam's entries, message 1 is unreceived, 2 is received and 3 has no file, so refreshing
    // him would leave one. bob's single entry is the received message 2, so refreshing him leaves
    // nothing.
    add("Adam", 1, 1, 0);
    add("Adam", 1, 2, 0);
    add("Adam", 1, 3, 1);
    add("bob", 1, 2, 0);
    add("x", 1, 4, 5, Duplicates::added, EntryList::general);
  }
  std::string userBase() const { return dir.read("USERBASE.CTL"); }
  // As a run saves: the new file is put in place, then QUILLBOX.DAT goes.
  void save(CallerRefresh refresh) {
    // A false return means that there is nothing to write; then neither the old file nor the logon
    // record is touched.
    if (saveUserBase(*state, refresh)) {
      EXPECT_EQ(state->pendingState.size(), 1u);
      // The commit comes first because it can fail: the run then ends with QUILLBOX.DAT still in
      // place for another attempt.
      commitStateFiles(state->files, state->pendingState);
      removeLogonFile(*state);
    }
  }
  // If nothing is thrown, the test is marked as failed and gets an empty RunEnd, so its remaining
  // checks still run.
  RunEnd saveFailure(CallerRefresh refresh) {
    try {
      save(refresh);
    } catch (const RunEnd& end) {
      return end;
    }
    ADD_FAILURE() << "saveUserBase did not end the run";
    return {};
  }
};

TEST_F(SaveAndLoad, CompileWritesTheWholeBaseAndDeletesTheLogonRecord) {
  // The logon record names Adam, yet with CallerRefresh::none his received and missing messages
  // stay in the file as they were recorded.
  dir.write("QUILLBOX.DAT", "  Adam\tx\r\n");
  save(CallerRefresh::none);
  EXPECT_EQ(userBase(), baseHeaderBytes(1, 2) + entryBytes(1, 4, 5) +
                            userRecordBytes("Adam", 3) + entryBytes(1, 1, 0) +
                            entryBytes(1, 2, 0) + entryBytes(1, 3, 1) +
                            userRecordBytes("bob", 1) + entryBytes(1, 2, 0));
  EXPECT_FALSE(dir.exists("QUILLBOX.DAT"));
  EXPECT_EQ(console.captured, "\n\nWriting USERBASE.CTL...");
}

// A list longer than a block of the write comes out whole and in order.
TEST_F(SaveAndLoad, AListLongerThanABlockIsWrittenWhole) {
  makeEmptyUserBase(*state);
  // 12000 entries of 6 bytes make 72000 bytes of list after the 44-byte header and the 42-byte
  // user record.
  std::string expected = baseHeaderBytes(0, 1) + userRecordBytes("bob", 12000);
  for (uint16_t n = 1; n <= 12000; ++n) {
    // The areas run 2, 3, 1 and the flags 1, 0 while the number rises, so a block lost, repeated
    // or out of place changes the bytes.
    add("bob", static_cast<int16_t>(1 + n % 3), n, n % 2);
    expected += entryBytes(static_cast<int16_t>(1 + n % 3), n, n % 2);
  }
  save(CallerRefresh::none);
  EXPECT_EQ(userBase(), expected);
}

TEST_F(SaveAndLoad, AnEmptyBaseIsTheHeaderAlone) {
  makeEmptyUserBase(*state);
  save(CallerRefresh::none);
  EXPECT_EQ(userBase(), baseHeaderBytes(0, 0));
}

TEST_F(SaveAndLoad, TheCallerIsRefreshedAndNobodyElse) {
  // The name is found behind the first two characters and ends at the tab, and "BOB" has to match
  // the record "bob".
  dir.write("QUILLBOX.DAT", "xxBOB\tsome more\r\n");
  save(CallerRefresh::required);
  // bob's only message was received: his record goes, and the count with it. Adam's
  // entries stay as they were although two of them are stale.
  EXPECT_EQ(userBase(), baseHeaderBytes(1, 1) + entryBytes(1, 4, 5) +
                            userRecordBytes("Adam", 3) + entryBytes(1, 1, 0) +
                            entryBytes(1, 2, 0) + entryBytes(1, 3, 1));
  EXPECT_FALSE(dir.exists("QUILLBOX.DAT"));
}

TEST_F(SaveAndLoad, WithoutLogonRecordUpdateWritesOnlyWhenTheScanChangedSomething) {
  // Contents that no save would produce, so that a file left alone can be told from one rewritten.
  dir.write("USERBASE.CTL", "old");
  save(CallerRefresh::required);
  EXPECT_EQ(userBase(), "old");
  EXPECT_EQ(console.captured,
            "\nQUILLBOX.DAT does not exist. Not updating user statistics.\n");

  // Cleared so that the second comparison sees just what the second save prints.
  console.captured.clear();
  save(CallerRefresh::ifCalled);
  // Header 44, general entry 6, Adam's record 42 with three entries 18, bob's record 42 with one
  // entry 6: 158 bytes. Had bob been refreshed, it would be 110.
  EXPECT_EQ(userBase().size(), 44u + 6 + 42 + 18 + 42 + 6); // nobody refreshed
  EXPECT_EQ(console.captured,
            "\nQUILLBOX.DAT does not exist. Not updating user statistics.\n"
            "\n\nWriting USERBASE.CTL...");
}

TEST_F(SaveAndLoad, AFailedWriteKeepsTheOldFileAndTheLogonRecord) {
  // A directory in the file's place: the rename over it fails after all was written.
  std::filesystem::create_directory(dir / "USERBASE.CTL");
  dir.write("QUILLBOX.DAT", "  Adam\r\n");
  RunEnd end = saveFailure(CallerRefresh::none);
  EXPECT_EQ(end.status, 3);
  EXPECT_TRUE(end.abnormal);
  EXPECT_NE(end.message.find("USERBASE.CTL"), std::string::npos);
  EXPECT_TRUE(end.message.ends_with("Abort!\n\n"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "USERBASE.CTL"));
  EXPECT_TRUE(dir.exists("QUILLBOX.DAT"));
  // The complete listing also shows that the failed save leaves no temporary file behind.
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"M1", "QUILLBOX.DAT", "USERBASE.CTL"}));
}

TEST_F(SaveAndLoad, LoadGivesBackWhatSaveWrote) {
  save(CallerRefresh::none);
  std::string written = userBase();
  // The base in memory is dropped, so what is compared below can come from the file alone.
  state->base = UserMailBase{};
  loadUserBase(*state);
  EXPECT_EQ(entriesOf("Adam"), (Entries{{1, 1, 0}, {1, 2, 0}, {1, 3, 1}}));
  // The duplicate check knows the loaded entries.
  add("Adam", 1, 2, 0, Duplicates::skipped);
  EXPECT_EQ(entriesOf("Adam").size(), 3u);
  // Encoding the loaded base again covers what the entry lists do not show: the header, the
  // general entry and the order of the users.
  EXPECT_EQ(Bytes(encodeUserBase(state->base)), Bytes(written.begin(), written.end()));
}

TEST_F(SaveAndLoad, LoadKeepsAForeignSignatureAndOrdersNamesItself) {
  std::string signature = "Some other text";
  // The signature fills 36 bytes; with four more and two 16-bit counts, low byte first (no general
  // entries, two users), the header comes to 44.
  signature.resize(36, '\x7f');
  std::string file = signature + "REFS" + std::string("\0\0\x02\0", 4) +
                     userRecordBytes("zed", 1) + entryBytes(1, 1, 0) +
                     userRecordBytes("Amy", 1) + entryBytes(1, 2, 0);
  dir.write("userbase.ctl", file);
  loadUserBase(*state);
  EXPECT_EQ(usersWithMail(), (std::vector<std::string>{"Amy", "zed"}));
  Bytes out = encodeUserBase(state->base);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 36), signature);
}

TEST_F(SaveAndLoad, AShortFileReadsItsMissingRecordsAsZero) {
  // Two users announced; the first announces three entries and the file ends after one.
  dir.write("USERBASE.CTL",
            baseHeaderBytes(0, 2) + userRecordBytes("Adam", 3) + entryBytes(1, 9, 1));
  loadUserBase(*state);
  EXPECT_EQ(usersWithMail(), std::vector<std::string>{"Adam"});
  // The entry that is there is kept, the two the count still promises read as zeros, and the
  // second announced user, with no record at all, is not made up.
  EXPECT_EQ(entriesOf("Adam"), (Entries{{1, 9, 1}, {0, 0, 0}, {0, 0, 0}}));
  EXPECT_TRUE(state->base.general.entries.empty());
}

TEST_F(SaveAndLoad, ARecordCutShortIsNoUser) {
  // bob's record ends one byte into its count: the low byte alone would promise five
  // entries of zeros, but a record the file does not hold whole ends the walk.
  std::string bob = userRecordBytes("bob", 5);
  dir.write("USERBASE.CTL", baseHeaderBytes(0, 2) + userRecordBytes("Adam", 1) +
                                entryBytes(1, 9, 1) + bob.substr(0, 41));
  loadUserBase(*state);
  EXPECT_EQ(usersWithMail(), std::vector<std::string>{"Adam"});
}

TEST_F(SaveAndLoad, AReadErrorEndsTheRun) {
  // On Linux this file opens, but reading it from offset 0 fails with an input/output error
  // because nothing is mapped at address zero. That gives a read error that no end of file can be
  // mistaken for.
  std::filesystem::create_symlink("/proc/self/mem", dir / "USERBASE.CTL");
  auto end = test::runEndOf([&] { loadUserBase(*state); });
  ASSERT_TRUE(end) << "a failed read was taken for the end of the file";
  EXPECT_EQ(end->message,
            "\nCould not read USERBASE.CTL: Input/output error.  Abort!\n\n");
  EXPECT_EQ(end->status, 3);
}

TEST_F(SaveAndLoad, LoadWithoutAFileEndsTheRun) {
  try {
    // The fixture fills only the base in memory, so without a save there is no USERBASE.CTL to
    // find.
    loadUserBase(*state);
    FAIL();
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.message, "Could not find USERBASE.CTL.  Abort!\n\n");
    EXPECT_EQ(end.status, 3);
  }
}

} // namespace
} // namespace qb
