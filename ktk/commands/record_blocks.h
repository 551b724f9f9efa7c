// A record as list and find print it: a heading with its number, then every
// field under its label, wrapped to fit the terminal.
#pragma once

#include <string>

#include "book_files/record_framing.h"

// The block in UTF-8, ending with an empty line. `columns` 0 wraps nothing.
std::string record_block(const FramedRecord& record, int columns);

// The same block appended to `out`, for printing many blocks in one piece.
void append_record_block(std::string& out, const FramedRecord& record, int columns);
