// QUILLBOX.CNF through the configuration compiler. What it compiles must come back
// unchanged through QUILLBOX.CTL's writer and reader, as update reads what compile
// wrote.
#include <memory>

#include "board/diagnostics.h"
#include "fuzz/support/scratchboard.h"
#include "platform/console.h"
#include "quillbox/configuration.h"
#include "quillbox/state.h"
#include "records/controlcodec.h"
#include "records/fatal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qb::Console console = qb::memoryConsole();
  qb::Diagnostics diagnostics = qb::memoryDiagnostics("quillbox");
  auto state = std::make_unique<qb::QuillboxState>(console, diagnostics);
  try {
    qb::compileConfigurationText(*state, qb::fuzz::textOf(data, size));
  } catch (const qb::RunEnd&) {
    return 0; // a refused line
  }
  qb::fuzz::require(qb::decodeControlFile(qb::encodeControlFile(state->control)) ==
                        state->control,
                    "a compiled table reads back as it was written");
  return 0;
}
