/*
 * Checks FileSource and readAll on real files: counts at and past the end, walks with and without
 * read-ahead, and the end of the run on a failed read. The walk without a block is pinned to a
 * literal text and then serves as the reference for the others.
 */
#include "board/filesource.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file.h"
#include "tests/support/runend.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

Result<File> openIn(const test::ScratchDir& dir, std::string_view name) {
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
  // Three bytes read and two skipped leave the source at offset 5, so these three end exactly with
  // the file.
  EXPECT_EQ(source.read(three), 3u);
  EXPECT_EQ(std::string(three.begin(), three.end()), "fgh");
  source.skip(100);
  EXPECT_EQ(source.read(three), 0u); // past the end: nothing, and no failure
}

// Read ahead in blocks, the source gives the same bytes as one that reads exactly as
// asked, across block ends, short reads and skips within and past a block.
TEST(FileSource, ReadingInBlocksGivesTheSameBytes) {
  test::ScratchDir dir;
  std::string data;
  for (int i = 0; i < 100; ++i)
    data += static_cast<char>('A' + i % 26);
  dir.write("DATA", data);
  struct Step {
    size_t skip;
    size_t read;
  };
  // The first six steps end at offsets 3, 10, 19, 24, 55 and 87; the last wants 40 bytes and gets
  // the remaining 13, "J" to "V".
  const Step steps[] = {{0, 3}, {2, 5}, {0, 9}, {4, 1}, {11, 20}, {30, 2}, {0, 40}};
  auto walk = [&](size_t block) {
    auto file = openIn(dir, "DATA");
    FileSource source(*file, "DATA", block);
    std::string seen;
    for (const Step& step : steps) {
      source.skip(step.skip);
      // The data holds no dots, so a returned count that is too high would show in the text.
      std::vector<uint8_t> out(step.read, '.');
      out.resize(source.read(out));
      seen += std::string(out.begin(), out.end()) + "|";
    }
    return seen;
  };
  std::string exact = walk(0);
  EXPECT_EQ(exact, "ABC|FGHIJ|KLMNOPQRS|X|JKLMNOPQRSTUVWXYZABC|HI|JKLMNOPQRSTUV|");
  // With a block of 1 every read goes directly to the file; with 1000 the first read takes in all
  // 100 bytes and the skips stay within the block.
  for (size_t block : {1, 4, 7, 16, 64, 1000})
    EXPECT_EQ(walk(block), exact) << block;
}

TEST(FileSource, AReadErrorEndsTheRunWithTheNameAndTheReason) {
  test::ScratchDir dir;
  // This opens without trouble, but a read at offset 0 fails because nothing is mapped at that
  // address.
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
  // The explicit length keeps the zero byte, at which a plain literal would end.
  dir.write("DATA", std::string("a\0b", 3));
  auto file = openIn(dir, "DATA");
  ASSERT_TRUE(file);
  EXPECT_EQ(readAll(*file, "DATA"), (Bytes{'a', 0, 'b'}));
}

} // namespace
} // namespace qb
