// ---- ktk list: every record, under its number ---------------------------------------------
#include <memory>
#include <vector>

#include "ktk/commands/brief_lines.h"
#include "ktk/commands/command_options.h"
#include "ktk/commands/commands.h"
#include "ktk/commands/record_blocks.h"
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
    // Sorting needs every record before the first line: what each prints is
    // held until the file is read.
    bool sorted = !line.sort.empty();
    std::vector<BriefLine> briefs;
    std::vector<std::string> blocks;
    std::uint64_t position = 0;
    FramedRecord record;
    // Unsorted, what each prints goes out as it comes to a terminal (among
    // the warnings of the records), elsewhere in pieces of some 64 KiB.
    constexpr std::size_t printed_piece = 65536;
    bool to_terminal = columns > 0;
    std::string pending;
    while (next_database_record(reader, record)) {
        ++position;
        if (!sorted) {
            if (line.brief)
                pending += brief_text(brief_line_of(record, position), columns);
            else
                append_record_block(pending, record, columns);
            if (to_terminal || pending.size() >= printed_piece) {
                print_text(pending);
                pending.clear();
            }
            continue;
        }
        BriefLine brief = brief_line_of(record, position);
        if (!line.brief)
            blocks.push_back(record_block(record, columns));
        briefs.push_back(std::move(brief));
    }
    print_text(pending);
    if (sorted) {
        sort_brief_lines(briefs, line.sort);
        for (const BriefLine& brief : briefs)
            print_text(line.brief ? brief_text(brief, columns) : blocks[brief.position - 1]);
    }
    bool read_whole = close_database_reader(reader);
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
