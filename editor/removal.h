// The commands that remove a message file, Move and Zap, and the step that finds the
// next message after a removal.
#pragma once

#include <cstdint>

namespace qb {

struct EditorState;

// Copies the current message into area n under its next free number (never 1: an
// area without messages gets 2) and deletes it here, under the board's lock. The copy
// never replaces a file (see createNumberedFile). False when refused: the area has no
// definition file, the board is busy, or the copy could not be made; the current
// message then stays current and nothing on disk changes. A source that cannot be
// deleted after its copy was made is also false, with a note: the message then stands
// in both areas.
bool moveMessage(EditorState& state, int16_t area);
// Deletes the current message file, under the board's lock; there is no current
// message afterwards. False, with a note and the message still current, when it could
// not be deleted; a message that is gone already counts as deleted.
bool zapMessage(EditorState& state);
// Picks the message to show after a Move or Zap and moves Low or High by one.
void stepAfterRemoval(EditorState& state);

} // namespace qb
