/*
 * Builds the RunEnd that each kind of early end throws: both forms of fatal set status 3 and mark
 * it abnormal, while endRun takes the caller's status and leaves that mark off.
 */
#include "records/fatal.h"

namespace qb {

void fatal(std::string message) {
  throw RunEnd{
      .message = std::move(message), .status = 3, .abnormal = true, .detail = {}};
}

void fatal(std::string message, std::string detail) {
  throw RunEnd{.message = std::move(message),
               .status = 3,
               .abnormal = true,
               .detail = std::move(detail)};
}

void endRun(std::string message, int status, std::string detail) {
  throw RunEnd{.message = std::move(message),
               .status = status,
               .abnormal = false,
               .detail = std::move(detail)};
}

} // namespace qb
