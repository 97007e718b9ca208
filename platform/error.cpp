#include "platform/error.h"

#include <cerrno>
#include <cstring>

namespace qb {

std::string Error::text() const {
  if (refusal == Refusal::linkToNoFile)
    return "a symbolic link to what is no regular file";
  return std::strerror(code);
}

Error lastError(std::string path) {
  return Error{errno, Refusal::none, std::move(path)};
}

Error refused(Refusal refusal, std::string path) {
  return Error{0, refusal, std::move(path)};
}

Error errorOf(std::errc reason, std::string path) {
  return Error{static_cast<int>(reason), Refusal::none, std::move(path)};
}

} // namespace qb
