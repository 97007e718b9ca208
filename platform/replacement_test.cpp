#include "platform/replacement.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/support/testsupport.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

bool replaceWith(const std::string& target, std::string_view content) {
  auto r = Replacement::begin(target);
  return r && r->write(test::asBytes(content)) && r->commit();
}

TEST(Replacement, CommitReplacesWholeAndLeavesNoTemporary) {
  test::ScratchDir dir(true);
  dir.write("T.CTL", "old content");
  {
    auto r = Replacement::begin("T.CTL");
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->write(test::asBytes("new")));
    ASSERT_TRUE(r->finish());
    EXPECT_EQ(dir.read("T.CTL"), "old content"); // untouched until the commit
    ASSERT_TRUE(r->commit());
  }
  EXPECT_EQ(dir.read("T.CTL"), "new");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"T.CTL"});
}

TEST(Replacement, AbandonedReplacementKeepsTheOldFile) {
  test::ScratchDir dir(true);
  dir.write("T.CTL", "old");
  {
    auto r = Replacement::begin("T.CTL");
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->write(test::asBytes("partial")));
  }
  EXPECT_EQ(dir.read("T.CTL"), "old");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"T.CTL"});
}

// The disk refuses the new file half way (a file size limit, with the signal that
// would end the process ignored, so the write fails as on a full disk). Whether the
// refused write is the first or a later one, and even when room is made again before
// the next write, nothing is committed: the old file, larger than the limit, stays
// whole and the temporary goes.
TEST(Replacement, AWriteThatFailsHalfWayIsNeverCommitted) {
  struct Case {
    const char* what;
    std::vector<size_t> writes; // the sizes written one after the other
    bool roomAgain;             // the limit is lifted once a write was refused
  } cases[] = {
      {"the first write crosses the limit", {1500}, false},
      {"a later write crosses it", {600, 600}, false},
      {"the next write finds room again", {600, 600, 10}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir(true);
    const std::string old(3000, 'o');
    dir.write("T.CTL", old);
    // Exits 0 when a write was refused and the commit too, for the first failure's
    // reason and told of the target.
    auto replaceUnderALimit = [&c] {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      rlim_t unlimited = limit.rlim_cur;
      limit.rlim_cur = 1024;
      setrlimit(RLIMIT_FSIZE, &limit);
      auto r = Replacement::begin("T.CTL");
      if (!r)
        std::_Exit(2);
      bool refused = false;
      for (size_t size : c.writes) {
        refused = !r->write(std::vector<uint8_t>(size, 'n')) || refused;
        if (refused && c.roomAgain) {
          limit.rlim_cur = unlimited;
          setrlimit(RLIMIT_FSIZE, &limit);
        }
      }
      if (!refused)
        std::_Exit(3);
      Status committed = r->commit();
      if (committed)
        std::_Exit(4);
      std::_Exit(
          committed.error().code == EFBIG && committed.error().path == "T.CTL" ? 0 : 5);
    };
    EXPECT_EXIT(replaceUnderALimit(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(dir.read("T.CTL"), old);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"T.CTL"});
  }
}

TEST(Replacement, ATemporaryNameLeftByAKilledRunIsPassedOver) {
  test::ScratchDir dir(true);
  std::string stale = ".quillbox-" + std::to_string(getpid()) + "-0";
  dir.write(stale, "left behind");
  ASSERT_TRUE(replaceWith("T.CTL", "new"));
  EXPECT_EQ(dir.read("T.CTL"), "new");
  EXPECT_EQ(dir.read(stale), "left behind");
}

TEST(Replacement, MissingDirectoryCannotBegin) {
  test::ScratchDir dir(true);
  EXPECT_FALSE(Replacement::begin("nowhere/T.CTL"));
  EXPECT_EQ(errno, ENOENT);
}

// The sysop's choice of mode and owner survives the run, and so does his link.
TEST(Replacement, KeepsModeOwnerAndSymbolicLink) {
  test::ScratchDir dir(true);
  dir.write("real/T.CTL", "old");
  ASSERT_EQ(chmod((dir / "real/T.CTL").c_str(), 0640), 0);
  bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown((dir / "real/T.CTL").c_str(), 4321, 8765), 0);
  }
  fs::create_symlink("real/T.CTL", dir / "T.CTL");
  ASSERT_TRUE(replaceWith("T.CTL", "new"));
  EXPECT_TRUE(fs::is_symlink(dir / "T.CTL"));
  EXPECT_EQ(fs::read_symlink(dir / "T.CTL"), "real/T.CTL");
  EXPECT_EQ(dir.read("real/T.CTL"), "new");
  struct stat st {};
  ASSERT_EQ(stat((dir / "real/T.CTL").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
  }
  // The temporary was written beside the file the link names, and is gone.
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"T.CTL", "real"}));
  EXPECT_EQ(dir.list("real"), std::vector<std::string>{"T.CTL"});
}

// A link is followed only to a regular file or to a name not there yet: what else it
// names (a FIFO, a directory) is not replaced, and a chain without end is refused.
TEST(Replacement, ALinkToWhatIsNoFileIsRefused) {
  test::ScratchDir dir(true);
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  fs::create_directory(dir / "folder");
  fs::create_symlink("pipe", dir / "P.CTL");
  fs::create_symlink("folder", dir / "D.CTL");
  fs::create_symlink("L2.CTL", dir / "L1.CTL");
  fs::create_symlink("L1.CTL", dir / "L2.CTL");
  fs::create_symlink("later/N.CTL", dir / "N.CTL");
  fs::create_directory(dir / "later");
  const std::string kLinkToNoFile = "a symbolic link to what is no regular file";
  struct Case {
    const char* link;
    std::string reason;
  } cases[] = {{"P.CTL", kLinkToNoFile},
               {"D.CTL", kLinkToNoFile},
               {"L1.CTL", std::strerror(ELOOP)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    auto refused = Replacement::begin(c.link);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), c.reason);
    EXPECT_EQ(refused.error().path, c.link);
  }
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  // A link that points nowhere yet makes the file it names.
  ASSERT_TRUE(replaceWith("N.CTL", "new"));
  EXPECT_EQ(dir.read("later/N.CTL"), "new");
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"D.CTL", "L1.CTL", "L2.CTL", "N.CTL",
                                                  "P.CTL", "folder", "later", "pipe"}));
}

// A file replaced through a stranger's link is refused before anything is made: the
// file the link names keeps its bytes and no temporary is left beside it or in the
// board. The runner's link is followed as before.
TEST(Replacement, AStrangersLinkIsRefusedAndNothingIsWrittenThroughIt) {
  if (geteuid() != 0)
    GTEST_SKIP() << test::kNeedsRoot;
  struct Case {
    uint32_t linkOwner;
    const char* after; // what the linked file holds after the replacement
  } cases[] = {{0, "new"}, {test::kStranger, "theirs"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linkOwner);
    test::ScratchDir dir(true);
    dir.write("elsewhere/T.CTL", "theirs");
    ASSERT_TRUE(test::makeLinkOwnedBy("elsewhere/T.CTL", dir / "T.CTL", c.linkOwner));
    auto begun = Replacement::begin("T.CTL");
    bool replaced = begun && begun->write(test::asBytes("new")) && begun->commit();
    EXPECT_EQ(replaced, c.linkOwner == 0);
    if (c.linkOwner != 0) {
      ASSERT_FALSE(begun);
      EXPECT_EQ(begun.error().text(), test::strangerLinkReason(c.linkOwner));
    }
    EXPECT_EQ(dir.read("elsewhere/T.CTL"), c.after);
    EXPECT_EQ(dir.list("elsewhere"), std::vector<std::string>{"T.CTL"});
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"T.CTL", "elsewhere"}));
  }
}

// A commit record that another user planted, or that a stranger's link names, is not
// obeyed: the renames it lists would be that user's to choose. One of the directory's
// owner is.
TEST(CommitTogether, ARecordOfAStrangerIsNotObeyed) {
  if (geteuid() != 0)
    GTEST_SKIP() << test::kNeedsRoot;
  struct Case {
    const char* what;
    bool link; // the record is a link to the stranger's file
    uint32_t dirOwner;
    std::string reason; // empty: obeyed
  } cases[] = {
      {"a stranger's link", true, 0, test::strangerLinkReason()},
      {"a stranger's file", false, 0,
       "a record owned by nobody (uid 65534), neither root, this user nor the "
       "directory's owner"},
      {"the directory owner's file", false, test::kStranger, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir(true);
    ASSERT_TRUE(test::giveDirectoryTo(dir.path(), c.dirOwner));
    std::string record =
        std::string("quillbox commit 1\n") + "theirs/new" + '\0' + "T.CTL" + '\0';
    dir.write("theirs/new", "planted");
    dir.write("T.CTL", "ours");
    if (c.link) {
      dir.write("theirs/record", record);
      ASSERT_TRUE(test::makeLinkOwnedBy("theirs/record", dir / kCommitRecordName,
                                        test::kStranger));
    } else {
      dir.write(kCommitRecordName, record);
      ASSERT_EQ(lchown(kCommitRecordName, test::kStranger, test::kStranger), 0);
    }
    auto failed = completeInterruptedCommit(".");
    if (c.reason.empty()) {
      EXPECT_TRUE(failed);
      EXPECT_EQ(dir.read("T.CTL"), "planted");
      continue;
    }
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().path, kCommitRecordName);
    EXPECT_EQ(failed.error().text(), c.reason);
    EXPECT_EQ(dir.read("T.CTL"), "ours");
    EXPECT_TRUE(dir.exists("theirs/new"));
    EXPECT_FALSE(temporariesOfCommitRecord("."));
  }
}

// A rename that cannot be made (a directory in the file's place) leaves the old files
// as they were and no temporary.
TEST(Replacement, ARefusedRenameLeavesNoTemporary) {
  test::ScratchDir dir(true);
  fs::create_directory(dir / "D.CTL");
  EXPECT_FALSE(replaceWith("D.CTL", "new"));
  EXPECT_TRUE(fs::is_directory(dir / "D.CTL"));
  EXPECT_EQ(dir.list(), std::vector<std::string>{"D.CTL"});
}

std::vector<Replacement>
written(std::initializer_list<std::pair<const char*, const char*>> files) {
  std::vector<Replacement> group;
  for (auto [name, content] : files) {
    auto r = Replacement::begin(name);
    EXPECT_TRUE(r && r->write(test::asBytes(content)));
    group.push_back(std::move(*r));
  }
  return group;
}

std::vector<Replacement*> pointers(std::vector<Replacement>& group) {
  std::vector<Replacement*> out;
  out.reserve(group.size());
  for (Replacement& r : group)
    out.push_back(&r);
  return out;
}

TEST(CommitTogether, PutsEveryFileInPlaceAndLeavesNothingElse) {
  test::ScratchDir dir(true);
  dir.write("A.CTL", "old a");
  auto group = written({{"A.CTL", "new a"}, {"B.CTL", "new b"}});
  EXPECT_TRUE(commitTogether(pointers(group), "."));
  EXPECT_EQ(dir.read("A.CTL"), "new a");
  EXPECT_EQ(dir.read("B.CTL"), "new b");
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"A.CTL", "B.CTL"}));
}

// The first rename refused: nothing has changed, so nothing is left to complete.
TEST(CommitTogether, AFirstRenameRefusedChangesNothing) {
  test::ScratchDir dir(true);
  fs::create_directory(dir / "A.CTL");
  dir.write("B.CTL", "old b");
  auto group = written({{"A.CTL", "new a"}, {"B.CTL", "new b"}});
  auto failed = commitTogether(pointers(group), ".");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().path, "A.CTL");
  EXPECT_EQ(failed.error().code, EISDIR);
  EXPECT_EQ(dir.read("B.CTL"), "old b");
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"A.CTL", "B.CTL"}));
  EXPECT_TRUE(completeInterruptedCommit("."));
}

// A later rename refused leaves the commit record and the temporary it names, and the
// next run completes the commit once the obstacle is gone.
TEST(CommitTogether, ALaterRenameRefusedIsCompletedByTheNextRun) {
  test::ScratchDir dir(true);
  dir.write("A.CTL", "old a");
  fs::create_directory(dir / "B.CTL");
  auto group = written({{"A.CTL", "new a"}, {"B.CTL", "new b"}});
  auto failed = commitTogether(pointers(group), ".");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().path, "B.CTL");
  group.clear();
  EXPECT_EQ(dir.read("A.CTL"), "new a");
  EXPECT_TRUE(dir.exists(kCommitRecordName));
  auto keep = temporariesOfCommitRecord(".");
  ASSERT_TRUE(keep);
  ASSERT_EQ(keep->size(), 2u);

  EXPECT_FALSE(completeInterruptedCommit(".")); // still in the way
  fs::remove(dir / "B.CTL");
  EXPECT_TRUE(completeInterruptedCommit("."));
  EXPECT_EQ(dir.read("A.CTL"), "new a");
  EXPECT_EQ(dir.read("B.CTL"), "new b");
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"A.CTL", "B.CTL"}));
}

TEST(CommitTogether, ARecordThatIsNotOursIsDropped) {
  test::ScratchDir dir(true);
  dir.write(kCommitRecordName, "something else\n");
  dir.write("A.CTL", "old a");
  EXPECT_TRUE(completeInterruptedCommit("."));
  EXPECT_EQ(dir.list(), std::vector<std::string>{"A.CTL"});
}

} // namespace
} // namespace qb
