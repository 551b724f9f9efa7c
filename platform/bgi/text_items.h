// Small helpers for the line-based text files of the graphics layer (the
// display driver file and the stroked font file).
#pragma once

#include <string_view>
#include <vector>

// Takes the next line (without its line end) off the front of `text`.
std::string_view take_line(std::string_view& text);

// The words of a line, separated by spaces, tabs or a CR.
std::vector<std::string_view> split_words(std::string_view line);

// True when the line holds nothing but a comment ('#' first) or blanks.
bool is_blank_or_comment(const std::vector<std::string_view>& words);

// A whole decimal number from `low` to `high` that makes up all of `word`.
bool parse_number(std::string_view word, int low, int high, int& value);
