// Search over the largest database the counter numbers (65,534 records),
// with the match in the last record, against plain sequential line reads of
// the same file. Sounds and key waits cost nothing here (virtual time), so
// what is measured is the file work. Prints the figures; fails when search
// costs more than 1.5 times two plain passes, or when memory grows with the
// file.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>

#include "addressbook/book_state.h"
#include "addressbook/screens.h"
#include "platform/console/console.h"
#include "platform/dos_files/dos_files.h"
#include "platform/console/pc.h"
#include "tests/support/scripted_machine.h"

namespace fs = std::filesystem;

namespace {

void write_database(const fs::path& path, int records)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "--1\r\n";
    for (int record = 1; record <= records; ++record) {
        out << "JAN" << record << "\r\nNOVAK" << record << "\r\nHLAVNA " << record
            << "\r\nNITRA\r\nSLOVENSKO\r\n94901\r\n037/123456\r\nUCITEL\r\n037/654321\r\n750101/1234\r\n\r\n--"
            << static_cast<std::int16_t>(record + 1) << "\r\n";
    }
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

double time_search(ScriptedMachine& machine, const std::string& term, const std::string& expected_first_row)
{
    reset_book_state();
    book.database_name = "BIG.ktk";
    machine.type_line(term);
    machine.type("n");
    auto start = std::chrono::steady_clock::now();
    search_database();
    double elapsed = seconds_since(start);
    std::string row = screen_row(1);
    if (row != expected_first_row) {
        std::fprintf(stderr, "search showed \"%s\", expected \"%s\"\n", row.c_str(), expected_first_row.c_str());
        std::exit(1);
    }
    return elapsed;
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

    // Memory with a small file first, then with the largest one.
    write_database(folder / "BIG.ktk", 100);
    time_search(machine, "jan100", "Meno: JAN100");
    long small_file_memory = peak_memory_kb();

    constexpr int records = 65534;
    write_database(folder / "BIG.ktk", records);
    const std::string last = std::to_string(records);
    time_search(machine, "jan" + last, "Meno: JAN" + last);  // warms the page cache

    double best_search = 1e9, best_plain = 1e9;
    for (int round = 0; round < 5; ++round) {
        auto start = std::chrono::steady_clock::now();
        long lines = read_all_lines("BIG.ktk") + read_all_lines("BIG.ktk");
        best_plain = std::min(best_plain, seconds_since(start));
        if (lines != 2L * (1 + 12L * records)) {
            std::fprintf(stderr, "plain read gave %ld lines\n", lines);
            return 1;
        }
        best_search = std::min(best_search, time_search(machine, "novak" + last, "Meno: JAN" + last));
    }
    long large_file_memory = peak_memory_kb();
    double ratio = best_search / best_plain;

    std::printf("database: %d records, %ju bytes\n", records,
                static_cast<std::uintmax_t>(fs::file_size(folder / "BIG.ktk")));
    std::printf("search, match in the last record: %.1f ms\n", best_search * 1000);
    std::printf("two plain sequential reads:        %.1f ms\n", best_plain * 1000);
    std::printf("ratio: %.2f (at most 1.5)\n", ratio);
    std::printf("peak memory: %ld KiB with 100 records, %ld KiB with %d records\n", small_file_memory,
                large_file_memory, records);

    use_terminal_device(nullptr);
    use_pc_device(nullptr);
    fs::current_path("/");
    fs::remove_all(folder);

    bool memory_flat = large_file_memory - small_file_memory < 1024;
    if (!memory_flat)
        std::printf("memory grew with the file\n");
    return ratio <= 1.5 && memory_flat ? 0 : 1;
}
