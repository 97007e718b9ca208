/*
 * Judges snapshots of a board, maps from file name to bytes, against the snapshots taken before
 * and after an uninterrupted run. Nothing is parsed: a file counts as old, new or damaged purely
 * by comparing its whole content. The first check takes the board as the cut left it, the second
 * reads the directory again after a further run, and the last puts the differences of two
 * snapshots into words. The checks use expectations that do not return early, so one call can
 * report several failures.
 */
#include "tests/safety/killedboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <set>

#include "tests/safety/safetyboard.h"

namespace qb::test {
namespace {

const char* const kStateFiles[] = {"USERBASE.CTL", "QUILLBOX.CTL", "AREASCAN.CTL"};
// As the programs spell them on this board, whose own files are in upper case.
const char* const kNotices[] = {"QUILLBOX.BBS", "QUILLBOX.GBS"};

// A multiset, so that two files with the same bytes count as two.
std::multiset<std::string> contents(const std::map<std::string, std::string>& files) {
  std::multiset<std::string> out;
  for (const auto& [name, content] : files)
    out.insert(content);
  return out;
}

// An absent file gives nullopt, which equals another nullopt but not an empty file, so "absent in
// both" compares as unchanged.
std::optional<std::string> fileOf(const std::map<std::string, std::string>& files,
                                  const std::string& name) {
  auto it = files.find(name);
  return it == files.end() ? std::nullopt : std::optional(it->second);
}

} // namespace

void checkKilledBoard(const std::map<std::string, std::string>& before,
                      const std::map<std::string, std::string>& after,
                      const std::map<std::string, std::string>& now) {
  // Contents are pooled without their names, so a whole message passes under whatever number it
  // stands.
  std::set<std::string> known;
  for (const auto* files : {&before, &after})
    for (const auto& [name, content] : *files)
      known.insert(content);
  for (const auto& [name, content] : now) {
    std::string folded = name;
    for (char& c : folded)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (folded.ends_with(".msg")) {
      EXPECT_FALSE(content.empty()) << name << " is empty";
      EXPECT_TRUE(known.contains(content)) << name << " is torn";
    }
  }
  bool committing = now.contains(".quillbox-commit");
  std::set<bool> newState;
  for (const char* name : kStateFiles) {
    auto was = fileOf(before, name);
    auto is = fileOf(now, name);
    auto will = fileOf(after, name);
    EXPECT_TRUE(is == was || is == will) << name << " is of no run";
    // Only a file that the run changes can tell the two runs apart. With USERBASE.CTL new and
    // QUILLBOX.CTL still old the set holds true and false, and its size of 2 fails below unless a
    // commit record is there.
    if (was != will)
      newState.insert(is == will);
  }
  if (!committing) {
    EXPECT_LE(newState.size(), 1u) << "the state files are of two runs";
  }
  // The notices the board finds are of one caller, or there are none.
  std::set<std::string> callers;
  for (const char* name : kNotices) {
    auto is = fileOf(now, name);
    if (!is)
      continue;
    if (is == fileOf(before, name))
      callers.insert("the caller before");
    else if (is == fileOf(after, name))
      callers.insert("this caller");
    else
      ADD_FAILURE() << name << " is of no caller";
  }
  EXPECT_LE(callers.size(), 1u) << "notices of two callers";
}

size_t checkDuplicates(const ScratchDir& dir,
                       const std::map<std::string, std::string>& after) {
  std::multiset<std::string> want;
  for (const auto& [name, content] : after) {
    if (name.ends_with(".msg"))
      want.insert(content);
  }
  std::multiset<std::string> have = contents(messageFiles(dir));
  std::multiset<std::string> lost;
  // The difference goes by count: two wanted copies against one present leave one lost.
  std::set_difference(want.begin(), want.end(), have.begin(), have.end(),
                      std::inserter(lost, lost.begin()));
  EXPECT_EQ(lost.size(), 0u) << "messages of the uninterrupted run are missing";
  std::multiset<std::string> extra;
  std::set_difference(have.begin(), have.end(), want.begin(), want.end(),
                      std::inserter(extra, extra.begin()));
  // Through a set, so that each distinct text is checked once however many surplus copies it has.
  for (const std::string& copy : std::set<std::string>(extra.begin(), extra.end())) {
    // Counts all the files with this text, not just the surplus: one wanted and two present give
    // one extra and two twins. A third copy, or an unknown message standing once, fails.
    size_t twins = 0;
    for (const auto& [name, content] : messageFiles(dir)) {
      if (content == copy) {
        EXPECT_TRUE(name.starts_with("MSGS/NET/")) << name;
        ++twins;
      }
    }
    EXPECT_EQ(twins, 2u) << "a copy stands other than twice";
  }
  return extra.size();
}

std::string boardDifference(const std::map<std::string, std::string>& have,
                            const std::map<std::string, std::string>& want) {
  std::string out;
  for (const auto& [name, content] : have) {
    auto it = want.find(name);
    if (it == want.end())
      out += name + ": only in the first\n";
    else if (it->second != content)
      out += name + ": differs\n";
  }
  // The first loop has reported the names in both, so only those missing from `have` remain.
  for (const auto& [name, content] : want)
    if (!have.contains(name))
      out += name + ": only in the second\n";
  return out;
}

} // namespace qb::test
