// The address book's command line: "--help" and "--version" answer on
// standard output before anything else starts; every other argument is
// ignored, as the program always did.
#pragma once

#include <optional>

// The exit code when an argument asked for the usage text or the version,
// which has then been written: 0, or 1 when standard output failed. Nothing
// when the program is to start as usual.
std::optional<int> answer_command_line(int argc, char** argv);
