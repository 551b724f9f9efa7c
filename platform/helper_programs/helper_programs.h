// A program handing its whole run to a helper program installed with it, so
// that what only the helper needs (libraries, their start-up) costs the
// program nothing.
#pragma once

#include <string>

// Replaces the running program with the helper `name` from the helper folder
// beside the program's own file, given `argv` as it stands (the same process:
// its id, open files and exit code are the helper's). Returns only when that
// cannot be done: `path` is the helper looked for (empty when the program's
// own file is unknown) and `failure` says why.
void become_helper_program(const char* name, char** argv, std::string& path, std::string& failure);
