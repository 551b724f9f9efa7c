// The bytes typed at the terminal, left in the terminal's input queue until
// the program takes a key, as the PC's keys wait in its keyboard buffer: what
// the program never takes stays there for whatever runs next in the terminal.
//
// While the program waits out a delay (a melody) nothing is read. The queue
// is watched instead, without taking from it, to note where each burst of
// typing ends, so that an Esc and a key typed after it stay two keys when
// they are taken later.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <deque>
#include <string>

struct TypedInput {
    int fd = -1;
    bool watchable = false;  // a terminal whose queue can be watched unread
    termios settings{};      // its modes, for the watch
    // Where the bursts of typing noted while watching end: counts of bytes
    // from the head of the queue, in order.
    std::deque<int> burst_ends;
    std::int64_t last_arrival_ms = 0;  // when the last of them came (monotonic)
    std::string held;                  // the first bytes of the next key, read with the key before
    int held_burst_left = -1;          // the bytes of their burst still queued; -1 unknown
    bool gone = false;                 // the terminal hung up or the input ended
};

// SIGINT, SIGTERM and SIGHUP: the signals that mark a Ctrl-Break.
sigset_t break_signal_set();

// Starts taking keys from `fd`. Keys typed so far stay queued.
void start_typed_input(TypedInput& input, int fd);

// Waits without using the processor until a byte is queued or `wait_ms`
// have passed, or a signal comes, or (`until_break`) a Ctrl-Break is marked.
// True when bytes are queued.
bool wait_for_typing(TypedInput& input, int wait_ms, bool until_break);

// The same without reading or waking for bytes already queued: returns when
// more arrive, a signal comes or `wait_ms` have passed, and notes where the
// bursts of typing end.
void watch_typing(TypedInput& input, int wait_ms);

// Takes the bytes of the next key from the queue: one character, Alt with
// one, or an escape sequence to its final byte (escape_sequences.h), of the
// bytes that came together with its first. Empty when nothing is queued; at
// the end of the input marks it gone.
std::string take_key_bytes(TypedInput& input);

// Throws away what is queued.
void discard_typing(TypedInput& input);
