#include "platform/screenbuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace qb {
namespace {

std::string rowOf(const ScreenBuffer& s, int row) {
  std::string text;
  for (const ScreenCell& cell : s.cells[static_cast<size_t>(row - 1)])
    text.push_back(cell.byte);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

ScreenBuffer fed(std::string_view bytes) {
  ScreenBuffer s;
  feedScreen(s, bytes);
  return s;
}

TEST(FeedScreen, FollowsTheCursorAsATerminalDoes) {
  struct Case {
    std::string bytes;
    int row, column;
    std::string row1, row2;
  } cases[] = {
      {"\x1b[2;5Hab", 2, 7, "", "    ab"},
      {"ab\ncd", 2, 3, "ab", "cd"}, // newline returns the carriage too
      {"abc\rX\bY", 1, 2, "Ybc", ""},
      {"a\x1b[3Cb", 1, 6, "a   b", ""},
      {"\x1b[2;1Hxyz\x1b[2;2H\x1b[K", 2, 2, "", "x"},
      // The clear leaves the cursor where it is; colours and bells leave nothing.
      {"abc\x1b[2J\x1b[35;40m\a", 1, 4, "", ""},
      {"\x1b[H\x1b[99;99Hz", 25, 80, "", ""},
  };
  for (const Case& c : cases) {
    ScreenBuffer s = fed(c.bytes);
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(s.row, c.row);
    EXPECT_EQ(s.column, c.column);
    EXPECT_EQ(rowOf(s, 1), c.row1);
    EXPECT_EQ(rowOf(s, 2), c.row2);
  }
}

TEST(FeedScreen, Column80WaitsForTheNextCharacterToWrap) {
  ScreenBuffer s = fed(std::string(80, 'a'));
  EXPECT_EQ(s.row, 1);
  EXPECT_TRUE(s.wrapPending);
  // A line end after a full row leaves no empty row between.
  feedScreen(s, "\r\nb");
  EXPECT_EQ(rowOf(s, 2), "b");
  feedScreen(s, "\x1b[3;1H" + std::string(81, 'c'));
  EXPECT_EQ(rowOf(s, 4), "c");
  EXPECT_EQ(s.row, 4);
}

TEST(FeedScreen, TheLastRowScrollsTheScreenUp) {
  ScreenBuffer s = fed("top\x1b[25;1Hbottom\nnew");
  EXPECT_EQ(rowOf(s, 1), "");
  EXPECT_EQ(rowOf(s, 24), "bottom");
  EXPECT_EQ(rowOf(s, 25), "new");
}

TEST(FeedScreen, KeepsTheColoursAndEraseTakesTheBackground) {
  ScreenBuffer s = fed("\x1b[1;32mA\x1b[0;36;40mB\x1b[K\x1b[0mC");
  EXPECT_EQ(s.cells[0][0].style, (CellStyle{2, 9, true}));
  EXPECT_EQ(s.cells[0][1].style, (CellStyle{6, 0, false}));
  EXPECT_EQ(s.cells[0][5].style, (CellStyle{9, 0, false})); // erased on black
  EXPECT_EQ(s.cells[0][2].byte, 'C');
  EXPECT_EQ(s.style, CellStyle{});
}

TEST(FeedScreen, ASequenceSplitBetweenWritesIsTakenWhole) {
  ScreenBuffer s;
  feedScreen(s, "\x1b[2");
  feedScreen(s, ";3Hx");
  EXPECT_EQ(rowOf(s, 2), "  x");
}

TEST(ScreenDrawing, DrawsTheRowsThenPutsBackCursorAndColour) {
  ScreenBuffer s = fed("\x1b[2;3H\x1b[1;32mab\x1b[0;36;40m cd\x1b[5;7H");
  EXPECT_EQ(screenDrawing(s), "\x1b[0m\x1b[2J\x1b[2;1H  \x1b[0;1;32mab\x1b[0;36;40m cd"
                              "\x1b[5;7H\x1b[0;36;40m");
  // Fed to a screen of its own, the drawing gives the same screen.
  ScreenBuffer again = fed(screenDrawing(s));
  EXPECT_EQ(again.cells, s.cells);
  EXPECT_EQ(again.row, s.row);
  EXPECT_EQ(again.column, s.column);
  EXPECT_EQ(again.style, s.style);
}

TEST(ScreenDrawing, ACursorWaitingToWrapWaitsAgain) {
  ScreenBuffer s = fed("\x1b[3;1H" + std::string(80, 'w'));
  std::string drawing = screenDrawing(s);
  EXPECT_TRUE(drawing.ends_with("\x1b[3;80H\x1b[0mw\x1b[0m")) << drawing;
  ScreenBuffer again = fed(drawing);
  EXPECT_TRUE(again.wrapPending);
  feedScreen(again, "x");
  EXPECT_EQ(rowOf(again, 4), "x");
}

} // namespace
} // namespace qb
