// The user index and the area table that compile builds from the board's files.
#pragma once

namespace qb {

struct QuillboxState;

void buildUserIndex(QuillboxState& state);
void loadAreaTable(QuillboxState& state);

} // namespace qb
