// The commands that remove a message file, Move and Zap, and the step that finds the
// next message after a removal.
#pragma once

#include <cstdint>

namespace qb {

struct EditorState;

// Copies the current message into area n under its next free number (never 1: an
// area without messages gets 2) and deletes it here. False when refused: the area has no
// definition file, or the copy could not be made; the current message then stays current
// and nothing on disk changes.
bool moveMessage(EditorState& state, int16_t area);
// Deletes the current message file; there is no current message afterwards.
void zapMessage(EditorState& state);
// Picks the message to show after a Move or Zap and moves Low or High by one.
void stepAfterRemoval(EditorState& state);

} // namespace qb
