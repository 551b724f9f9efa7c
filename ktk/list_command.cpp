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
    while (next_database_record(reader, record))
        print_text(record_block(record, columns));
    bool read_whole = close_database_reader(reader);
    bool printed = finish_output();
    return read_whole && printed ? exit_success : exit_failure;
}
