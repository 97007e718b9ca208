#include "platform/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace qb {
namespace {

// The reason is the system's text for its number, or the system's own for a refusal
// that no number names; a number is never mistaken for a refusal or the other way.
TEST(ErrorText, TheSystemsReasonOrTheRefusals) {
  errno = ENOSPC;
  Error full = lastError("/board/QUILLBOX.CTL");
  EXPECT_EQ(full.text(), "No space left on device");
  EXPECT_EQ(full.path, "/board/QUILLBOX.CTL");
  EXPECT_TRUE(full.is(std::errc::no_space_on_device));
  Error link = refused(Refusal::linkToNoFile, "QUILLBOX.CTL");
  EXPECT_EQ(link.text(), "a symbolic link to what is no regular file");
  EXPECT_FALSE(link.missing());
  EXPECT_TRUE(errorOf(std::errc::not_a_directory, "x").missing());
  EXPECT_FALSE(errorOf(std::errc::is_a_directory, "x").missing());
}

// A result holds its value or its failure, and a move-only value moves out whole.
TEST(ResultValue, AValueOrItsFailure) {
  Result<std::string> made = std::string("made");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->size(), 4u);
  EXPECT_EQ(std::move(made).operator*(), "made");
  Result<std::string> failed = errorOf(std::errc::permission_denied, "p");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().path, "p");
  Status done;
  EXPECT_TRUE(done);
  Status refusedStep = refused(Refusal::linkToNoFile, "q");
  ASSERT_FALSE(refusedStep);
  EXPECT_EQ(refusedStep.error().refusal, Refusal::linkToNoFile);
}

} // namespace
} // namespace qb
