// Warnings about the names of the rules that are likely typing errors, given once
// compile has built the user index.
//
// Some names must be users to have any effect: the first name of an alert pair (the
// user who is told) and the name that an alias pair puts in place (unless a later
// alias pair re-addresses it again, or another rule takes up mail to it). Those are
// warned of whenever they are no user. The other names may well be nobody's (All,
// Help Desk, a club); they are warned of only when a user's name is near them, as a
// slip of the keyboard would make it. The names that an alias pair replaces are never
// warned of: a near miss of a user's name is what such a pair is often for.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

struct QuillboxState;
struct UserIndex;

void checkConfiguredNames(QuillboxState& state);

// The number of slips that turn one name into the other: a letter inserted, deleted,
// replaced, or two neighbours swapped; A-Z folded onto a-z. Any count above `limit` is
// given as limit + 1.
size_t nameDistance(std::string_view a, std::string_view b, size_t limit);

// A user whose name is near `name` without being it: the same after the blanks at
// both ends are trimmed, or a few letters off (one for names of 4 to 7 characters, two
// from 8 on; none for shorter names). The nearest such user, the first in the index
// on a tie; empty when there is none.
std::optional<std::string> nearUser(const UserIndex& index, std::string_view name);

} // namespace qb
