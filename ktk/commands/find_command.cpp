// ---- ktk find: the records in which every word is found, case and accents aside -----------
#include <memory>
#include <vector>

#include "ktk/commands/command_options.h"
#include "ktk/commands/commands.h"
#include "ktk/commands/find_probe.h"
#include "ktk/commands/record_blocks.h"
#include "ktk/database/database_reading.h"
#include "ktk/text/accent_folding.h"
#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"

namespace {

// What ktk find is given.
struct FindLine {
    std::string database;
    std::vector<std::string> words;
};

// True when every word is part of some field.
bool holds_every_word(const FramedRecord& record, const std::vector<std::string>& words)
{
    std::vector<std::string> fields;
    for (const std::string& value : record.fields)
        fields.push_back(folded_from_cp852(value));
    for (const std::string& word : words) {
        bool found = false;
        for (const std::string& field : fields) {
            if (field.find(word) != std::string::npos) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

}  // namespace

int run_find(const FindLine& line)
{
    // A word with a character that code page 852 lacks can be in no field.
    std::vector<std::string> words;
    bool every_word_possible = true;
    for (const std::string& argument : line.words) {
        std::string folded;
        if (folded_from_utf8(utf8_from_argument(argument), folded))
            words.push_back(folded);
        else
            every_word_possible = false;
    }
    DatabaseReader reader;
    if (!open_database_for_reading(reader, line.database))
        return exit_failure;
    // The records that cannot hold the words are passed over by the reader.
    RecordProbe probe;
    if (!every_word_possible)
        probe_database_records(reader, probe_finding_nothing());
    else if (probe_for_words(words, probe))
        probe_database_records(reader, probe);
    int columns = output_columns();
    bool found = false;
    FramedRecord record;
    while (next_database_record(reader, record)) {
        if (every_word_possible && holds_every_word(record, words)) {
            print_text(record_block(record, columns));
            found = true;
        }
    }
    bool read_whole = close_database_reader(reader);
    bool printed = finish_output();
    if (!read_whole || !printed)
        return exit_failure;
    if (!found)
        report_error(reader.file.shown, "no record holds every word");
    return found ? exit_success : exit_problems;
}

CommandRun add_find_options(CLI::App& command)
{
    auto line = std::make_shared<FindLine>();
    add_database_option(command, line->database);
    add_texts_option(command, "WORD", line->words, "a piece of any field", Need::required);
    return [line] { return run_find(*line); };
}
