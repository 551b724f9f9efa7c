// ---- konfig_saver: "konfig.dtb" saved again and again, for kill -9 trials ----------
//
//     konfig_saver FOLDER          saves the two versions in turn until killed
//     konfig_saver FOLDER COUNT    saves COUNT times, then ends
//
// Saves through the address book's own save_configuration, in FOLDER, with
// the versions of version_lines() in turn, first version 0. After the first
// save it writes "r" on standard output, so that a trial knows the loop runs;
// with a COUNT it writes the microseconds the saves took when done. A save
// that fails ends it with exit code 2 (3 when FOLDER cannot be reached).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "addressbook/book_state.h"
#include "addressbook/config_file.h"
#include "platform/dos_files/dos_files.h"

namespace {

// ---- The two versions ----

// Of different lengths, so that a file cut short or mixed from both shows.
struct ConfigVersion {
    const char* name;
    const char* directory;
    const char* counter;
};

constexpr ConfigVersion versions[2] = {
    {"ADRESY.ktk", "C:\\KART", "17"},
    {"DLHE_MENO_DATABAZY_S_ARCHIVOM.ktk", "C:\\KART\\ARCHIV\\STARE\\ZAZNAMY", "-32768"},
};

int save_version(int index)
{
    const ConfigVersion& version = versions[index];
    store_text(book.database_name, version.name);
    store_text(book.database_dir, version.directory);
    return save_configuration(version.counter);
}

}  // namespace

// ---- The loop ----

int main(int argc, char** argv)
{
    if (argc < 2 || change_directory(argv[1]) != dos_ok)
        return 3;
    long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : -1;
    auto start = std::chrono::steady_clock::now();
    for (long done = 0; count < 0 || done < count; ++done) {
        if (save_version(static_cast<int>(done % 2)) != dos_ok)
            return 2;
        if (done == 0 && count < 0) {
            std::fputs("r", stdout);
            std::fflush(stdout);
        }
    }
    auto spent = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::printf("%lld\n", static_cast<long long>(spent.count()));
    return 0;
}
