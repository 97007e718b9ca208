#include "platform/error.h"

#include <pwd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace qb {
namespace {

// "nobody (uid 65534)", or the uid alone for a user the system cannot name.
std::string ownerText(uint32_t uid) {
  std::array<char, 4096> buffer{};
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::string id = "uid " + std::to_string(uid);
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name)
    return std::string(found->pw_name) + " (" + id + ")";
  return id;
}

} // namespace

std::string Error::text() const {
  switch (refusal) {
  case Refusal::none:
    break;
  case Refusal::linkToNoFile:
    return "a symbolic link to what is no regular file";
  case Refusal::recordOfStranger:
    return "a record owned by " + ownerText(owner) +
           ", neither root, this user nor the directory's owner";
  case Refusal::linkOfStranger:
  case Refusal::driveOfStranger:
    return std::string(refusal == Refusal::driveOfStranger ? "a drive link on its way"
                                                           : "a symbolic link") +
           " owned by " + ownerText(owner) +
           ", neither this user nor the directory's owner";
  }
  return std::strerror(code);
}

Error lastError(std::string path) {
  return Error{errno, Refusal::none, std::move(path)};
}

Error refused(Refusal refusal, std::string path, uint32_t owner) {
  return Error{0, refusal, std::move(path), owner};
}

Error errorOf(std::errc reason, std::string path) {
  return Error{static_cast<int>(reason), Refusal::none, std::move(path)};
}

} // namespace qb
