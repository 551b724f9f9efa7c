// The real terminal device: ncursesw in raw mode on the controlling terminal.
#pragma once

#include "platform/console_interfaces/terminal_device.h"

// Opens the terminal (raw, no echo, no flow control, short escape delay,
// 16 PC colours) and installs SIGINT, SIGTERM and SIGHUP as Ctrl-Break.
// Returns nullptr, having said why on stderr, if there is no usable terminal.
TerminalDevice* open_terminal_device();
