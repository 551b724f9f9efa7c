// ---- ktk list: every record, under its number ---------------------------------------------
#include <vector>

#include "ktk/commands/brief_lines.h"
#include "ktk/commands/commands.h"
#include "ktk/commands/record_blocks.h"
#include "ktk/database/database_reading.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"

int run_list(const CommandLine& line)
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
