// The message area scan that compile and update share.
#pragma once

namespace qb {

struct QuillboxState;

// Examines every message of every configured area above its stored last number and
// applies the rules. True when at least one message number was examined.
bool scanAreas(QuillboxState& state);

} // namespace qb
