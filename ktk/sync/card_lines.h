// A server's vCard as lines: its physical lines as they are, the
// properties read from them, and where each content line begins, so that a
// property can be rewritten or taken over byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ktk/formats/vcard_reader.h"

struct Card {
    std::vector<std::string> lines;  // physical lines, numbered from 1
    Vcard vcard;
    std::vector<std::uint64_t> starts;  // the first line of each content line, in order
};

// Reads the first vCard of `text`. False, with `why`, when it cannot be read.
bool read_card_lines(const std::string& text, Card& card, std::string& why);

// The first line after `line` that starts another content line (or END).
std::uint64_t next_start(const Card& card, std::uint64_t line);

// The content line that starts at `line`, its folded lines joined.
std::string unfolded(const Card& card, std::uint64_t line);
