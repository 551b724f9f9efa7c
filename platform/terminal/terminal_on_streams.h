// The ncursesw terminal device on given streams, for a terminal that is not
// the program's standard input and output (and for tests, on files).
#pragma once

#include <cstdio>

#include "platform/console_interfaces/terminal_device.h"

// Opens the device reading keys from `input` and drawing on `output`, for the
// terminal type `terminal_type` (nullptr: $TERM). Returns nullptr, having said
// why on stderr, when the type is unknown or cannot address the cursor.
TerminalDevice* open_terminal_device_on(std::FILE* input, std::FILE* output, const char* terminal_type);
