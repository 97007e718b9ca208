#include <gtest/gtest.h>

#include "common/diagnostics.h"
#include "platform/console.h"
#include "quillbox/state.h"

TEST(QuillboxState, StartsZero) {
  qb::Console console = qb::memoryConsole();
  qb::Diagnostics diagnostics = qb::memoryDiagnostics("quillbox");
  qb::QuillboxState state(console, diagnostics);
  EXPECT_EQ(state.netmailHigh, 0);
  EXPECT_TRUE(state.control.netmailRules.empty());
}
