#include "quillbox/usermailbase.h"

#include "quillbox/state.h"

namespace qb {

void makeEmptyUserBase(QuillboxState& state) {
  state.base = UserMailBase{};
  state.base.signature = newUserBaseSignature();
}

void addMailEntry(QuillboxState&, std::string_view, int16_t, uint16_t, uint16_t, bool,
                  bool) {}

void loadUserBase(QuillboxState&) {}

void saveUserBase(QuillboxState&, bool, bool) {}

} // namespace qb
