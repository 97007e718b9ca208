#include "common/filesource.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file.h"
#include "tests/support/runend.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

std::optional<File> openIn(const test::ScratchDir& dir, std::string_view name) {
  return File::open((dir / name).string(), OpenMode::read);
}

TEST(FileSource, ReadsExactlyAsAskedAndSkipsPastTheEnd) {
  test::ScratchDir dir;
  dir.write("DATA", "abcdefgh");
  auto file = openIn(dir, "DATA");
  ASSERT_TRUE(file);
  FileSource source(*file, "DATA");
  std::array<uint8_t, 3> three{};
  EXPECT_EQ(source.read(three), 3u);
  source.skip(2);
  EXPECT_EQ(source.read(three), 3u);
  EXPECT_EQ(std::string(three.begin(), three.end()), "fgh");
  source.skip(100);
  EXPECT_EQ(source.read(three), 0u); // past the end: nothing, and no failure
}

TEST(FileSource, AReadErrorEndsTheRunWithTheNameAndTheReason) {
  test::ScratchDir dir;
  std::filesystem::create_symlink("/proc/self/mem", dir / "USERBASE.CTL");
  auto file = openIn(dir, "USERBASE.CTL");
  ASSERT_TRUE(file);
  FileSource source(*file, "USERBASE.CTL");
  std::array<uint8_t, 44> header{};
  auto end = test::runEndOf([&] { source.read(header); });
  ASSERT_TRUE(end) << "a failed read was taken for the end of the file";
  EXPECT_EQ(end->message,
            "\nCould not read USERBASE.CTL: Input/output error.  Abort!\n\n");
  EXPECT_EQ(end->detail,
            "USERBASE.CTL (" + (dir / "USERBASE.CTL").string() + "): Input/output error");
  EXPECT_EQ(end->status, 3);
  EXPECT_TRUE(end->abnormal);
}

TEST(FileSource, ReadAllGivesTheWholeFile) {
  test::ScratchDir dir;
  dir.write("DATA", std::string("a\0b", 3));
  auto file = openIn(dir, "DATA");
  ASSERT_TRUE(file);
  EXPECT_EQ(readAll(*file, "DATA"), (Bytes{'a', 0, 'b'}));
}

} // namespace
} // namespace qb
