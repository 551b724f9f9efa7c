// ---- --help and --version ----------------------------------------------------
#include "logoshow/command_line.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* usage_text = "Usage: logoshow [--help | --version]\n"
                                   "\n"
                                   "Shows the maker's logo wandering over a 640 x 480 window in 16 colours\n"
                                   "until a key is pressed in the window or in this terminal. The display\n"
                                   "driver EGAVGA.BGI and the font SIMP.CHR are loaded from the current\n"
                                   "directory, else from the program's installed data folder. Other\n"
                                   "arguments are ignored.\n"
                                   "\n"
                                   "  --help     show this text and end\n"
                                   "  --version  show the version and end\n"
                                   "\n"
                                   "Manual page: man logoshow\n";

}  // namespace

std::optional<int> answer_command_line(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            std::fputs(usage_text, stdout);
        else if (std::strcmp(argv[i], "--version") == 0)
            std::fputs("logoshow " PROGRAM_VERSION "\n", stdout);
        else
            continue;
        if (std::fflush(stdout) == 0 && !std::ferror(stdout))
            return 0;
        std::fputs("logoshow: cannot write to standard output\n", stderr);
        return 1;
    }
    return std::nullopt;
}
