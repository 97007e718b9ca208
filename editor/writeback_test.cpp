// What the editor writes while other runs change the board: each write is made under
// the board's lock on the header as the file holds it then.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "board/boardlock.h"
#include "editor/editor.h"
#include "editor/removal.h"
#include "platform/boardfiles.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "tests/support/board.h"

namespace qb {
namespace {

using namespace std::chrono_literals;
using test::makeHeader;
using test::readHeader;

// Message 1 of area 0 open in the editor, the keys still to come given.
struct Editing {
  test::ScratchDir dir{true};
  Console console = memoryConsole();
  BoardFiles files;
  Keyboard keyboard;
  EditorState state{console, files, keyboard};
  MessageHeader shown = makeHeader("Fred", "Sysop", kAttrPrivate, "Hello");

  explicit Editing(std::string_view keys) : keyboard(scriptKeyboard(keys)) {
    test::writeAreaDefinition(dir, 0, "MSGS\\", kAreaMatrix);
    test::writeMessage(dir, "msgs/1.msg", shown, "Text\r\n");
    EXPECT_TRUE(openArea(state, 0));
    EXPECT_TRUE(openMessage(state, 1));
  }
  // What compile does meanwhile: an alias switched, the message received.
  MessageHeader changeOnDisk() const {
    MessageHeader h = shown;
    h.toName.set("Real Name");
    h.attribute |= kAttrReceived;
    test::writeMessage(dir, "msgs/1.msg", h, "Text\r\n");
    return h;
  }
  MessageHeader onDisk() const { return readHeader(dir, "msgs/1.msg"); }
};

TEST(WriteBack, OnlyTheCommandsOwnFieldOrBitGoesIn) {
  struct Case {
    const char* what;
    uint8_t command;
    std::string keys;
    std::function<void(MessageHeader&)> own;
  } cases[] = {
      {"a bit", 'P', "", [](MessageHeader& h) { h.attribute &= ~kAttrPrivate; }},
      {"the bit another run set, set again", 'R', "",
       [](MessageHeader& h) { h.attribute |= kAttrReceived; }},
      {"the addressee", 'T', "Bob\r", [](MessageHeader& h) { h.toName.set("Bob"); }},
      {"the subject", 'S', "New\r", [](MessageHeader& h) { h.subject.set("New"); }},
      {"an address", 'O', "5/6\r",
       [](MessageHeader& h) {
         h.origNet = 5;
         h.origNode = 6;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editing editing(c.keys);
    MessageHeader expected = editing.changeOnDisk();
    c.own(expected);
    runCommand(editing.state, c.command);
    EXPECT_EQ(editing.state.note, "");
    EXPECT_EQ(editing.onDisk(), expected);
    EXPECT_EQ(editing.state.currentHeader, expected);
    EXPECT_EQ(editing.dir.read("msgs/1.msg").substr(MessageHeader::kSize), "Text\r\n");
    EXPECT_EQ(editing.dir.list(), (std::vector<std::string>{"SYSTEM.BBS", "msgs"}));
  }
}

// A message that another run moved away is not made again by a header write; a Zap
// of it deletes nothing else.
TEST(WriteBack, AMessageThatIsGoneIsNotCreatedAgain) {
  for (uint8_t command : {'P', 'T'}) {
    SCOPED_TRACE(command);
    Editing editing("Bob\r");
    std::filesystem::remove(editing.dir / "msgs/1.msg");
    runCommand(editing.state, command);
    EXPECT_EQ(editing.state.note, "The message is gone; nothing was written");
    EXPECT_FALSE(editing.state.messageFile);
    EXPECT_EQ(editing.dir.list("msgs"), std::vector<std::string>{});
  }
}

// While another run holds the board, nothing is written and the operator is told who.
TEST(WriteBack, ABusyBoardTakesNoWrite) {
  setenv("QUILLBOX_LOCK_WAIT", "0", 1);
  struct Case {
    uint8_t command;
    std::string keys;
  } cases[] = {{'P', ""}, {'T', "Bob\r"}, {'Z', ""}, {'M', "0\r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Editing editing(c.keys);
    std::string before = editing.dir.read("msgs/1.msg");
    BoardLock other(kLockFileName);
    ASSERT_EQ(other.take(0ms, "quillbox update", [](const std::string&) {}),
              BoardLock::Outcome::taken);
    runCommand(editing.state, c.command);
    EXPECT_EQ(editing.state.note, "Board busy (" + std::to_string(getpid()) +
                                      " quillbox update); nothing was written");
    EXPECT_EQ(editing.dir.list("msgs"), std::vector<std::string>{"1.msg"});
    EXPECT_EQ(editing.dir.read("msgs/1.msg"), before);
    EXPECT_TRUE(editing.state.messageFile); // still the current message
  }
  unsetenv("QUILLBOX_LOCK_WAIT");
}

// A delete that fails is said on the prompt row, and the message is not taken as gone.
TEST(WriteBack, AFailedDeleteIsShown) {
  Editing editing("");
  std::filesystem::remove(editing.dir / "msgs/1.msg");
  std::filesystem::create_directory(editing.dir / "msgs/1.msg");
  EXPECT_FALSE(zapMessage(editing.state));
  EXPECT_EQ(editing.state.note, "Could not delete MSGS\\1.msg: Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(editing.dir / "msgs/1.msg"));
}

} // namespace
} // namespace qb
