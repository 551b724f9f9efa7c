// ---- ktk list: every record, under its number ---------------------------------------------
#include "ktk/commands.h"
#include "ktk/database_reading.h"
#include "ktk/messages.h"
#include "ktk/record_blocks.h"
#include "ktk/terminal_output.h"

int run_list(const CommandLine& line)
{
    DatabaseReader reader;
    if (!open_database_for_reading(reader, line.database))
        return exit_failure;
    int columns = output_columns();
    FramedRecord record;
    // The blocks go out in pieces of some 64 KiB rather than one by one.
    constexpr std::size_t printed_piece = 65536;
    std::string blocks;
    blocks.reserve(printed_piece + 4096);
    while (next_database_record(reader, record)) {
        append_record_block(blocks, record, columns);
        if (blocks.size() >= printed_piece) {
            print_text(blocks);
            blocks.clear();
        }
    }
    print_text(blocks);
    bool read_whole = close_database_reader(reader);
    bool printed = finish_output();
    return read_whole && printed ? exit_success : exit_failure;
}
