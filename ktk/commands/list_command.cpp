// ---- ktk list: every record, under its number ---------------------------------------------
#include <memory>
#include <vector>

#include "ktk/commands/brief_lines.h"
#include "ktk/commands/command_options.h"
#include "ktk/commands/commands.h"
#include "ktk/commands/record_blocks.h"
#include "ktk/commands/sorted_listing.h"
#include "ktk/database/database_reading.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"

namespace {

// What ktk list is given.
struct ListLine {
    std::string database;
    bool brief = false;  // --brief
    std::string sort;    // --sort name|town|number; empty for the file's order
};

}  // namespace

int run_list(const ListLine& line)
{
    DatabaseReader reader;
    if (!open_database_for_reading(reader, line.database))
        return exit_failure;
    int columns = output_columns();
    bool read_again = line.sort.empty() || print_sorted_records(reader, line.sort, line.brief, columns);
    std::uint64_t position = 0;
    FramedRecord record;
    // What each prints goes out as it comes to a terminal (among the
    // warnings of the records), elsewhere in pieces of some 64 KiB.
    constexpr std::size_t printed_piece = 65536;
    bool to_terminal = columns > 0;
    std::string pending;
    while (line.sort.empty() && next_database_record(reader, record)) {
        ++position;
        if (line.brief)
            pending += brief_text(brief_line_of(record, position), columns);
        else
            append_record_block(pending, record, columns);
        if (to_terminal || pending.size() >= printed_piece) {
            print_text(pending);
            pending.clear();
        }
    }
    print_text(pending);
    bool read_whole = close_database_reader(reader) && read_again;
    bool printed = finish_output();
    return read_whole && printed ? exit_success : exit_failure;
}

CommandRun add_list_options(CLI::App& command)
{
    auto line = std::make_shared<ListLine>();
    add_database_option(command, line->database);
    add_flag_option(command, "--brief", line->brief, "one line per record: number, name, town, telephones");
    add_choice_option(command, "--sort", line->sort, "name, town or number; the file's order without",
                      {"name", "town", "number"});
    return [line] { return run_list(*line); };
}
