// A progress line on standard error for a long step of ktk ("ktk sync:
// uploading 1,234 of 5,000 (85 a second, 44 s left)"), redrawn in place: shown only
// where it is asked for and standard error is a terminal. Every message
// takes the line off the terminal before it is written, and the next
// advance draws it again below.
#pragma once

#include <cstdint>
#include <string>

// Whether progress lines are drawn from now on: when `wanted` and standard
// error is a terminal.
void allow_progress_line(bool wanted);

// A step of `total` units begins, told as "DOING DONE of TOTAL NOUN" (`noun`
// may be empty); the line is drawn at once.
void begin_progress(const std::string& doing, const std::string& noun, std::uint64_t total);

// `done` of the step's units are through. The line is drawn again when the
// count has moved by a hundredth of the total (by one, for a step of up to
// a hundred), with the rate and the time left.
void advance_progress(std::uint64_t done);

// The step is over: the line is taken off the terminal.
void end_progress();

// Takes the line off the terminal (if it is drawn) before another line is
// written there; the next advance draws it again.
void clear_progress_line();

// The text of the line for `done` of `total` after `seconds`: "uploading
// 1,234 of 5,000 (85 a second, 44 s left)"; the rate and the time left
// once something is through.
std::string progress_text(const std::string& doing, const std::string& noun, std::uint64_t done, std::uint64_t total,
                          double seconds);

// 1234567 as "1,234,567".
std::string grouped_count(std::uint64_t count);
