// Search over the largest database the counter numbers (65,534 records,
// about 8.5 MB), with the match in the last record, through the real screen:
// one pass to find the line and, after the match, one more from the first
// line to the record's opening separator. Sounds and key waits cost nothing
// here (virtual time), so what is measured is the file work.
//
// The floor, measured in the same run on the same file: `grep -c -x -F` run
// twice, once for each line the search looks for (processor time of the two
// processes, their start included). Beside it, two plain passes of the file
// layer's own line reader. Prints its figures in one line. Fails only when a
// figure is absurd: the search costs more than ten times the floor or more
// than one and a half times the two plain passes, or memory grows with the
// file.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "addressbook/book_state.h"
#include "addressbook/screens.h"
#include "platform/console/console.h"
#include "platform/console/pc.h"
#include "platform/dos_files/dos_files.h"
#include "tests/support/scripted_machine.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int records = 65534;
constexpr int rounds = 7;
constexpr double absurd_against_grep = 10.0;
constexpr double absurd_against_reader = 1.5;
constexpr long memory_growth_allowed_kb = 1024;

[[noreturn]] void give_up(const std::string& why)
{
    std::fprintf(stderr, "search benchmark: %s\n", why.c_str());
    std::exit(1);
}

void write_database(const fs::path& path, int count)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "--1\r\n";
    for (int record = 1; record <= count; ++record) {
        out << "JAN" << record << "\r\nNOVAK" << record << "\r\nHLAVNA " << record
            << "\r\nNITRA\r\nSLOVENSKO\r\n94901\r\n037/123456\r\nUCITEL\r\n037/654321\r\n750101/1234\r\n"
            << "BEZ POZNAMOK.\r\n--" << static_cast<std::int16_t>(record + 1) << "\r\n";
    }
}

double process_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double seconds_of(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Runs `grep -c -x -F line file` and gives the processor time it took; the
// line must occur exactly once (CR included, as grep sees a CR LF file).
double time_grep(const std::string& line, const std::string& file)
{
    std::string pattern = line + "\r";
    std::string output = "grep-output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char* arguments[] = {"grep", "-c", "-x", "-F", "-e", pattern.c_str(), file.c_str(), nullptr};
    pid_t child = 0;
    int spawned = posix_spawnp(&child, "grep", &actions, nullptr, const_cast<char**>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        give_up("cannot start grep");
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        give_up("grep did not find \"" + line + "\"");
    std::ifstream in(output);
    std::string count;
    std::getline(in, count);
    if (count != "1")
        give_up("grep counted " + count + " lines \"" + line + "\"");
    return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

// One plain pass: every line of the file read through the file layer.
long read_all_lines(const std::string& name)
{
    TextFile file;
    assign_text_file(file, name);
    open_text_file_for_reading(file);
    std::string line;
    long lines = 0;
    while (!text_file_at_end(file)) {
        read_file_line(file, line);
        ++lines;
    }
    close_text_file(file);
    return lines;
}

double time_reader(const std::string& name)
{
    double start = process_seconds();
    long lines = read_all_lines(name) + read_all_lines(name);
    double used = process_seconds() - start;
    if (lines != 2L * (1 + 12L * records))
        give_up("the plain reads gave " + std::to_string(lines) + " lines");
    return used;
}

double time_search(ScriptedMachine& machine, const std::string& term, const std::string& expected_first_row)
{
    reset_book_state();
    book.database_name = "BIG.ktk";
    machine.type_line(term);
    machine.type("n");
    double start = process_seconds();
    search_database();
    double used = process_seconds() - start;
    std::string row = screen_row(1);
    if (row != expected_first_row)
        give_up("search showed \"" + row + "\", expected \"" + expected_first_row + "\"");
    return used;
}

long peak_memory_kb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main()
{
    fs::path folder = fs::temp_directory_path() / ("kartoteka-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    fs::current_path(folder);

    ScriptedMachine machine;
    use_pc_device(&machine);
    use_terminal_device(&machine);
    forget_previous_line();

    // Memory with a small file first, then with the largest one, each after
    // the same work.
    write_database(folder / "BIG.ktk", 100);
    time_search(machine, "jan100", "Meno: JAN100");
    read_all_lines("BIG.ktk");
    time_grep("NOVAK100", "BIG.ktk");
    long small_file_memory = peak_memory_kb();

    write_database(folder / "BIG.ktk", records);
    const std::string last = std::to_string(records);
    const std::string expected_row = "Meno: JAN" + last;
    // The opening separator of the last record, as the 16-bit counter wrote it.
    const std::string opening = "--" + std::to_string(static_cast<std::int16_t>(records));
    time_search(machine, "jan" + last, expected_row);  // warms the page cache

    double best_search = 1e9, best_grep = 1e9, best_reader = 1e9;
    for (int round = 0; round < rounds; ++round) {
        best_grep = std::min(best_grep, time_grep("NOVAK" + last, "BIG.ktk") + time_grep(opening, "BIG.ktk"));
        best_reader = std::min(best_reader, time_reader("BIG.ktk"));
        best_search = std::min(best_search, time_search(machine, "novak" + last, expected_row));
    }
    long large_file_memory = peak_memory_kb();
    double against_grep = best_search / best_grep;
    double against_reader = best_search / best_reader;

    std::printf("search benchmark: %d records, %ju bytes; processor time, best of %d: search %.2f ms, "
                "two grep passes %.2f ms, two reader passes %.2f ms; search/grep %.2f, search/reader %.2f, "
                "reader/grep %.2f; peak memory %ld KiB with 100 records, %ld KiB with %d\n",
                records, static_cast<std::uintmax_t>(fs::file_size(folder / "BIG.ktk")), rounds, best_search * 1000,
                best_grep * 1000, best_reader * 1000, against_grep, against_reader, best_reader / best_grep,
                small_file_memory, large_file_memory, records);

    use_terminal_device(nullptr);
    use_pc_device(nullptr);
    fs::current_path("/");
    fs::remove_all(folder);

    bool fine = true;
    if (large_file_memory - small_file_memory >= memory_growth_allowed_kb) {
        std::printf("FAILED: memory grew with the file\n");
        fine = false;
    }
    if (against_grep > absurd_against_grep) {
        std::printf("FAILED: the search costs more than %.0f times two grep passes\n", absurd_against_grep);
        fine = false;
    }
    if (against_reader > absurd_against_reader) {
        std::printf("FAILED: the search costs more than %.1f times two plain passes\n", absurd_against_reader);
        fine = false;
    }
    return fine ? 0 : 1;
}
