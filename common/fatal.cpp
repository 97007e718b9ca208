#include "common/fatal.h"

namespace qb {

void fatal(std::string message) {
  throw RunEnd{std::move(message), 3, true};
}

void endRun(std::string message, int status) {
  throw RunEnd{std::move(message), status, false};
}

} // namespace qb
