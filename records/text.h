// printf-style formatting into a std::string: the system's texts are printf formats.
#pragma once

#include <string>

namespace qb {

std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace qb
