// The keyboard interrupt (Ctrl-C): ends the command at once, from a signal handler.
#pragma once

#include <string_view>

namespace qb {

// Installs the handler. On the interrupt it writes `message` to standard output,
// removes the temporary file being written (if any), restores the terminal (if it
// was changed) and ends the process with `status`. The message is copied.
void installInterruptHandler(std::string_view message, int status);

// The temporary file that the handler removes; one at a time. Null clears it.
void setInterruptTempFile(const char* hostPath);

// Terminal settings that the handler puts back before it ends the process: `fd` and
// the bytes of a `struct termios`. A negative fd clears it.
void setInterruptTerminal(int fd, const void* termiosBytes, unsigned size);

// Bytes that the handlers write to the terminal `fd` before anything else, so that
// the shell's screen is back before the message (the end of the alternate screen); at
// most 32 bytes. A negative fd clears them.
void setInterruptScreenReset(int fd, std::string_view bytes);

// Makes the other signals that end the process (termination, hang-up, a broken
// pipe, an abort) put those terminal settings and the screen back first; the process then
// ends by the signal as before. A signal that is being ignored stays ignored.
void restoreTerminalOnEndingSignals();

} // namespace qb
