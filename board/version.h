// The version that every program names and the package carries.
#pragma once

#include <string_view>

namespace qb {

inline constexpr std::string_view kVersion = "2.06";

} // namespace qb
