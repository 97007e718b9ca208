/*
 * Checks that runGuarded turns each way a body can end into the right status, console text and
 * error text. Each table row holds a body and the outcome expected of it; guarded runs the body
 * with file descriptor 2 pointed at a scratch file and a memory console, and returns what came
 * out. The rows cover a normal return, both ways of ending a run on purpose, standard exceptions
 * and a thrown int.
 */
#include "board/guardedrun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "board/diagnostics.h"
#include "platform/console.h"
#include "tests/support/testsupport.h"

namespace qb {
namespace {

// Serves both as the result of a guarded run and as the expectation in the table, so the two
// compare field by field.
struct Ended {
  int status;
  std::string out;
  std::string err;
};

// Runs the body under the guard with the error stream caught in a file.
Ended guarded(const std::function<int()>& body) {
  test::ScratchDir dir;
  std::string path = (dir / "err").string();
  FILE* file = std::fopen(path.c_str(), "w+");
  // The duplicate keeps the real error stream open while descriptor 2 points at the file; without
  // it there would be nothing to restore.
  int saved = dup(STDERR_FILENO);
  dup2(fileno(file), STDERR_FILENO);
  Console console = memoryConsole();
  Diagnostics diagnostics = standardDiagnostics("quillbox");
  int status = runGuarded(console, diagnostics, body);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::fclose(file);
  return {status, console.captured, dir.read("err")};
}

// Every way a run can fail reaches the one end: the diagnostic line first, the
// message, the closing line, the status.
TEST(RunGuarded, EveryFailureReachesTheFatalPath) {
  // The leading newline leaves a blank line between the reason and the closing line.
  const std::string abnormal = "\nAbnormal program termination\n";
  struct Case {
    const char* what;
    std::function<int()> body;
    Ended ended;
  } cases[] = {
      {"a normal end", [] { return 0; }, {0, "", ""}},
      {"a fatal end with its file",
       []() -> int {
         // The first text is expected on the console, the second on the error stream after the
         // program's name.
         fatal("\nCould not write X.  Abort!\n\n", "X (/b/X): No space left");
       },
       {3, "\nCould not write X.  Abort!\n\n",
        "quillbox: X (/b/X): No space left\n" + abnormal}},
      {"an end with its own status",
       []() -> int { endRun("busy\n", 4, "lock held"); },
       {4, "busy\n", "quillbox: lock held\n"}},
      {"storage that runs out outside a numbered place",
       []() -> int { throw std::bad_alloc(); },
       {3, "", "quillbox: out of memory\n" + abnormal}},
      {"a string grown past its limit",
       []() -> int { throw std::length_error("basic_string::_M_create"); },
       {3, "", "quillbox: basic_string::_M_create\n" + abnormal}},
      {"a system error",
       []() -> int { throw std::system_error(EIO, std::generic_category(), "read"); },
       {3, "", "quillbox: read: Input/output error\n" + abnormal}},
      {"anything else",
       []() -> int { throw 42; },
       {3, "", "quillbox: an unexpected failure\n" + abnormal}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ended ended = guarded(c.body);
    EXPECT_EQ(ended.status, c.ended.status);
    EXPECT_EQ(ended.out, c.ended.out);
    EXPECT_EQ(ended.err, c.ended.err);
  }
}

} // namespace
} // namespace qb
