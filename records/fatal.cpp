#include "records/fatal.h"

namespace qb {

void fatal(std::string message) {
  throw RunEnd{std::move(message), 3, true, {}};
}

void fatal(std::string message, std::string detail) {
  throw RunEnd{std::move(message), 3, true, std::move(detail)};
}

void endRun(std::string message, int status, std::string detail) {
  throw RunEnd{std::move(message), status, false, std::move(detail)};
}

} // namespace qb
