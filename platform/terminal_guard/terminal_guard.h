// The terminal given back however the program ends: a crash signal (SIGABRT,
// so also a failed assertion, SIGSEGV, SIGBUS, SIGFPE, SIGQUIT, and the
// signals a program adds) or an uncaught exception restores the terminal's
// settings as they were before the program changed them and writes the bytes
// that undo its other changes (show the cursor); the signal then takes its
// course as it would have, so that the exit status and a core dump stay.
//
// Also the one place where the programs install signal handlers: each is
// installed with sigaction, and the previous handlers are put back.
#pragma once

#include <initializer_list>
#include <string_view>

using SignalHandler = void (*)(int);

// Installs `handler` for each of `signals`, remembering the handlers they had.
void catch_signals(std::initializer_list<int> signals, SignalHandler handler);

// Saves the settings of the terminal on `fd` as they are now (before the
// program changes them), and installs the crash handlers for the crash
// signals, for `also_ending` and for an uncaught exception. Signals other
// than faults that are ignored stay ignored. Without a terminal on `fd`
// nothing is saved, installed or restored.
void guard_terminal(int fd, std::initializer_list<int> also_ending = {});

// Sets an async-signal-safe function that every handler installed here runs
// first, before it gives the terminal back and lets its signal end the
// program: the place to remove what a program must not leave behind (0 for
// none).
using EndingCleanup = void (*)();
void set_ending_cleanup(EndingCleanup cleanup);

// Lets each of `signals` that is not ignored now end the program through the
// handlers installed here, whether or not a terminal is guarded: the cleanup
// runs, the terminal (if guarded) is given back, and the signal then takes
// its course as it would have.
void end_cleanly_on(std::initializer_list<int> signals);

// Bytes written to the terminal when it is given back (at most 64 kept).
void set_terminal_reset_bytes(std::string_view bytes);

// Whether the settings of a terminal are saved.
bool terminal_guarded();

// Gives the terminal its saved settings and writes the reset bytes.
// Async-signal-safe.
void give_terminal_back();

// Puts back every handler installed here (signals and the uncaught-exception
// handler) and forgets the saved settings and the cleanup.
void release_terminal_guard();
