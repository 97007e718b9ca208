#include "board/areadefinitionfile.h"

#include <gtest/gtest.h>

#include "platform/boardfiles.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

using Outcome = AreaDefinitionRead::Outcome;

TEST(ReadAreaDefinition, ShortFileInAnyCaseGivesZerosForWhatItLacks) {
  test::ScratchDir dir(true);
  // The path's field starts at offset 4; the file ends before the area type.
  dir.write("system7.Bbs", std::string(4, '\0') + "MSGS\\7\\");
  BoardFiles files;
  AreaDefinitionRead found = readAreaDefinition(files, 7);
  ASSERT_EQ(found.outcome, Outcome::read);
  EXPECT_EQ(found.definition.msgPath, "MSGS\\7\\");
  EXPECT_EQ(found.definition.areaType, 0);
}

TEST(ReadAreaDefinition, MissingFileOrDirectoryIsUnopened) {
  test::ScratchDir dir(true);
  dir.write("SYSTEM3.BBS/inner", "");
  BoardFiles files;
  AreaDefinitionRead missing = readAreaDefinition(files, 2);
  EXPECT_EQ(missing.outcome, Outcome::unopened);
  EXPECT_TRUE(missing.error.is(std::errc::no_such_file_or_directory));
  EXPECT_TRUE(missing.error.path.ends_with("SYSTEM2.BBS")) << missing.error.path;
  AreaDefinitionRead directory = readAreaDefinition(files, 3);
  EXPECT_EQ(directory.outcome, Outcome::unopened);
}

} // namespace
} // namespace qb
