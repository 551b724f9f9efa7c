// ---- ktk list: every record, under its number ---------------------------------------------
#include <vector>

#include "ktk/brief_lines.h"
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
    // Sorting needs every record before the first line: what each prints is
    // held until the file is read.
    bool sorted = !line.sort.empty();
    std::vector<BriefLine> briefs;
    std::vector<std::string> blocks;
    std::uint64_t position = 0;
    FramedRecord record;
    while (next_database_record(reader, record)) {
        BriefLine brief = brief_line_of(record, ++position);
        std::string text = line.brief ? brief_text(brief, columns) : record_block(record, columns);
        if (!sorted) {
            print_text(text);
            continue;
        }
        briefs.push_back(std::move(brief));
        if (!line.brief)
            blocks.push_back(std::move(text));
    }
    if (sorted) {
        sort_brief_lines(briefs, line.sort);
        for (const BriefLine& brief : briefs)
            print_text(line.brief ? brief_text(brief, columns) : blocks[brief.position - 1]);
    }
    bool read_whole = close_database_reader(reader);
    bool printed = finish_output();
    return read_whole && printed ? exit_success : exit_failure;
}
