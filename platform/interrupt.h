// The signals that end a run early, and what they must not leave behind: the keyboard
// interrupt (Ctrl-C) ends the command at once from a signal handler, and every ending
// signal removes the temporary files the run was writing.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

namespace qb {

// Installs the operator interrupt. On SIGINT or SIGQUIT it writes `message` to standard
// output, removes the run's temporary files, restores the terminal (if it was changed)
// and ends the process with `status`; the message is copied. SIGTERM and SIGHUP remove
// the temporary files and the terminal settings too, and then end the process by the
// signal, as they would without a handler.
void installInterruptHandler(std::string_view message, int status);

// For a program without an operator interrupt (quillnote): SIGINT, SIGQUIT, SIGTERM and
// SIGHUP remove the run's temporary files, then end the process by the signal.
void removeTemporariesOnEndingSignals();

// Bytes held back from the console (a terminal's progress) that the handler writes to
// `fd` before its message: the first `length` bytes of `bytes`, both in storage that
// lives as long as the process.
void setInterruptHeldOutput(int fd, const char* bytes, const std::atomic<size_t>* length);

// A file name that the handlers remove when a signal ends the run while it is held.
// It is known to the handlers before the file exists, so there is no moment in which a
// signal could leave the file behind. The registry holds a fixed number of names;
// held() is false when it was full (the caller must not create the file then).
class TemporaryName {
public:
  explicit TemporaryName(const char* hostPath);
  TemporaryName(TemporaryName&& other) noexcept;
  TemporaryName& operator=(TemporaryName&&) = delete;
  TemporaryName(const TemporaryName&) = delete;
  ~TemporaryName(); // forgets the name (the file, if any, is the owner's business)

  bool held() const { return slot_ >= 0; }
  // From now on a signal leaves the file where it is.
  void forget();

private:
  int slot_ = -1;
};

// Holds back the ending signals for as long as it lives, for the few steps that must
// be done together (a copy linked and its source marked, the state files renamed). A
// signal that arrives meanwhile takes effect when the fence goes.
class SignalFence {
public:
  SignalFence();
  ~SignalFence();
  SignalFence(const SignalFence&) = delete;
  SignalFence& operator=(const SignalFence&) = delete;

private:
  unsigned char saved_[128]; // the signal mask before, a sigset_t
};

// Terminal settings that the handlers put back before they end the process: `fd` and
// the bytes of a `struct termios`. A negative fd clears it.
void setInterruptTerminal(int fd, const void* termiosBytes, unsigned size);

// Bytes that the handlers write to the terminal `fd` before anything else, so that
// the shell's screen is back before the message (the end of the alternate screen); at
// most 32 bytes. A negative fd clears them.
void setInterruptScreenReset(int fd, std::string_view bytes);

// A write past the file size limit (ulimit -f) fails with EFBIG instead of killing the
// process without a word: the failure then takes the run's one way out, which names the
// file and removes what the run was writing.
void ignoreFileSizeLimitSignal();

// Makes the other signals that end the process (termination, hang-up, an abort) put
// those terminal settings and the screen back first; the process then ends by the
// signal as before. A signal that is being ignored stays ignored. A broken pipe is no
// such signal: the programs ignore it (openStandardConsole), and a write to a reader
// that went away fails instead.
void restoreTerminalOnEndingSignals();

} // namespace qb
