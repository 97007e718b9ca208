#include <gtest/gtest.h>

#include "platform/console.h"
#include "quillbox/state.h"

TEST(QuillboxState, StartsZero) {
  qb::Console console = qb::memoryConsole();
  qb::QuillboxState state(console);
  EXPECT_EQ(state.netmailHigh, 0);
  EXPECT_TRUE(state.control.netmailRules.empty());
}
