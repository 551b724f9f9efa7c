// ---- --help and --version ----------------------------------------------------
#include "addressbook/command_line.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* usage_text = "Usage: kartoteka [--help | --version]\n"
                                   "\n"
                                   "A personal address book in Slovak on a full-screen 80 x 25 colour text\n"
                                   "screen. Start it in the folder of your database: it reads konfig.dtb\n"
                                   "there, or leads you to create a database (NAME.ktk). The menu keys 1 to 5\n"
                                   "create a database, enter a record, search, choose another database, and\n"
                                   "save and end. Other arguments are ignored.\n"
                                   "\n"
                                   "  --help     show this text and end\n"
                                   "  --version  show the version and end\n"
                                   "\n"
                                   "Manual page: man kartoteka\n";

}  // namespace

std::optional<int> answer_command_line(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            std::fputs(usage_text, stdout);
        else if (std::strcmp(argv[i], "--version") == 0)
            std::fputs("kartoteka " PROGRAM_VERSION "\n", stdout);
        else
            continue;
        if (std::fflush(stdout) == 0 && !std::ferror(stdout))
            return 0;
        std::fputs("kartoteka: cannot write to standard output\n", stderr);
        return 1;
    }
    return std::nullopt;
}
