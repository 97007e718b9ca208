#include "platform/keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qb {
namespace {

TEST(ScriptKeyboard, DeliversBytesThenEnds) {
  Keyboard keyboard = scriptKeyboard(std::string("a\0H", 3));
  EXPECT_EQ(readKeyByte(keyboard), uint8_t{'a'});
  EXPECT_EQ(readKeyByte(keyboard), uint8_t{0});
  EXPECT_EQ(readKeyByte(keyboard), uint8_t{'H'});
  EXPECT_EQ(readKeyByte(keyboard), std::nullopt);
  EXPECT_TRUE(keyboard.ended);
  EXPECT_EQ(readKeyByte(keyboard), std::nullopt);
}

} // namespace
} // namespace qb

namespace qb {
namespace {

// A terminal keyboard over pipes: one for the keys, one for the window's changes.
struct PipedTerminal {
  int keys[2] = {-1, -1};
  int resizes[2] = {-1, -1};
  Keyboard keyboard;
  PipedTerminal() {
    EXPECT_EQ(pipe(keys), 0);
    // As a ResizeWatch makes it: the waiting side drains it without blocking.
    EXPECT_EQ(pipe2(resizes, O_NONBLOCK), 0);
    keyboard.source = KeySource::terminal;
    keyboard.fd = keys[0];
    keyboard.resizeFd = resizes[0];
    keyboard.utf8 = true;
  }
  ~PipedTerminal() {
    for (int fd : {keys[0], keys[1], resizes[0], resizes[1]})
      if (fd >= 0)
        close(fd);
  }
  void type(std::string_view bytes) const {
    EXPECT_EQ(::write(keys[1], bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  void resize() const { EXPECT_EQ(::write(resizes[1], "x", 1), 1); }
  void hangUp() {
    close(keys[1]);
    keys[1] = -1;
  }
};

TEST(WaitForKey, AChangeOfTheWindowComesBeforeTheKeyThatFollows) {
  PipedTerminal t;
  t.resize();
  t.resize(); // two changes before the wait count as one
  EXPECT_FALSE(waitForKey(t.keyboard));
  t.type("\xc3\xbc");
  EXPECT_TRUE(waitForKey(t.keyboard));
  EXPECT_EQ(readKeyByte(t.keyboard), uint8_t{0x81});
  // A key read without waiting passes over a change; the next wait still sees it.
  t.resize();
  t.type("a");
  EXPECT_EQ(readKeyByte(t.keyboard), uint8_t{'a'});
  EXPECT_FALSE(waitForKey(t.keyboard));
  t.hangUp();
  EXPECT_TRUE(waitForKey(t.keyboard));
  EXPECT_TRUE(t.keyboard.ended);
  EXPECT_EQ(readKeyByte(t.keyboard), std::nullopt);
}

TEST(WaitForKey, ScriptsAndStreamsNeverWait) {
  Keyboard keyboard = scriptKeyboard("a");
  EXPECT_TRUE(waitForKey(keyboard));
  EXPECT_FALSE(typesCp437(keyboard));
  PipedTerminal t;
  EXPECT_TRUE(typesCp437(t.keyboard));
  t.keyboard.utf8 = false;
  EXPECT_FALSE(typesCp437(t.keyboard));
}

} // namespace
} // namespace qb
