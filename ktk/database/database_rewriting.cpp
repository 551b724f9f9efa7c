// ---- Rewriting a database whole: records changed, removed, appended ---------------------------
#include "ktk/database/database_rewriting.h"

#include <algorithm>

#include "book_files/database_format.h"
#include "book_files/record_framing.h"
#include "ktk/database/database_backups.h"
#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/file_copies.h"
#include "platform/dos_files/folder_entries.h"
#include "platform/dos_files/line_survey.h"

namespace {

constexpr std::size_t longest_line_read = 255;

struct Fingerprint {
    std::uint64_t hash = fnv1a_start;
    std::uint64_t length = 0;

    void add(std::string_view bytes)
    {
        hash = add_to_fnv1a(hash, bytes);
        length += bytes.size();
    }
};

// Reads the database line by line, checking that it is framed as the
// address book writes it, and hands on each record.
struct FramedReader {
    LineSurvey survey;
    Fingerprint fingerprint;
    std::uint64_t line_number = 0;
    std::string why;
    bool opened = false;

    ~FramedReader()
    {
        if (opened)
            close_line_survey(survey);
    }
};

bool open_framed(FramedReader& reader, const std::string& name, const FileFolder& folder)
{
    int result = open_line_survey(reader.survey, name, folder);
    if (result != dos_ok) {
        reader.why = "cannot be read (DOS error " + std::to_string(result) + ")";
        return false;
    }
    reader.opened = true;
    return true;
}

// The next line, which must be whole: false at the end of the text, or with
// `why` for a line the address book would not have written.
bool next_line(FramedReader& reader, SurveyedLine& line)
{
    if (!survey_next_line(reader.survey, line)) {
        if (reader.survey.failure != 0)
            reader.why = "could not be read to its end";
        else if (reader.survey.at_end_mark)
            reader.why = "holds a Ctrl-Z; ktk check tells more";
        return false;
    }
    ++reader.line_number;
    const char* fault = line.length > longest_line_read ? "is longer than 255 characters"
                        : line.bare_line_feeds > 0      ? "holds a line feed without a carriage return"
                        : line.end == LineEnd::cr       ? "ends with a carriage return alone"
                                                        : nullptr;
    if (fault != nullptr) {
        reader.why = "line " + std::to_string(reader.line_number) + " " + fault + "; ktk check tells more";
        return false;
    }
    reader.fingerprint.add(line.bytes);
    if (line.end == LineEnd::cr_lf)
        reader.fingerprint.add("\r\n");
    return true;
}

// The first line, a separator.
bool read_opening(FramedReader& reader, SurveyedLine& line)
{
    if (!next_line(reader, line)) {
        if (reader.why.empty())
            reader.why = "is empty, not even the first separator \"--1\" is there";
        return false;
    }
    if (!is_separator_form(line.bytes)) {
        reader.why = "does not begin with a separator line; ktk check tells more";
        return false;
    }
    return true;
}

// The next record: false at the end of the file, or with `why` for one of
// other than 11 lines.
bool read_framed_record(FramedReader& reader, StoredRecord& record, std::string& separator)
{
    SurveyedLine line;
    for (int field = 0; field < field_count; ++field) {
        if (!next_line(reader, line)) {
            if (reader.why.empty() && field > 0)
                reader.why = "its last record has " + std::to_string(field) + " lines, not 11; ktk check tells more";
            return false;
        }
        if (is_separator_form(line.bytes)) {
            reader.why = "line " + std::to_string(reader.line_number) +
                         " is a separator inside a record of fewer than 11 lines; ktk check tells more";
            return false;
        }
        record[field] = line.bytes;
    }
    if (!next_line(reader, line)) {
        if (reader.why.empty())
            reader.why = "its last record lacks its closing separator; ktk repair adds it";
        return false;
    }
    if (!is_separator_form(line.bytes)) {
        reader.why = "line " + std::to_string(reader.line_number) +
                     " should be a separator but is not (a record of more than 11 lines); ktk check tells more";
        return false;
    }
    separator = line.bytes;
    return true;
}

// How many records the file's lines make (a field line each and their
// separator): the room for them is made once, so that the records of a large
// file are not held twice over while their vector grows.
std::size_t records_in(const std::string& name, const FileFolder& folder)
{
    return count_surveyed_lines(name, folder) / (field_count + 1);
}

std::int16_t number_of(const std::string& separator)
{
    std::int16_t number = 0;
    return record_number_from_separator(separator, number) ? static_cast<std::int16_t>(number + 1) : std::int16_t{0};
}

// How the old file is kept: under the next numbered name, the oldest
// numbered backups beyond the last few removed once the new file is in
// place (sync, edit, delete); or under the first free name of FILE.bak,
// FILE.bak2, ..., never removed (repair, whose old file is a damaged one
// worth keeping).
enum class Backup { numbered, kept_for_good };

int keep_old_file(const std::string& name, const FileFolder& folder, Backup kind, std::string& backup)
{
    if (kind == Backup::numbered)
        return keep_numbered_backup(name, folder, backup);
    return keep_under_backup_name(
        name,
        [&folder](std::string_view from, std::string_view to) { return copy_file_without_replacing(from, to, folder); },
        backup);
}

// Puts the new file `text`, written beside the database, in the database's
// place when `written` is 0 (the old file's bytes kept first under a backup
// name of their own, never a second name of the same file); else, or when
// the backup fails, the new file goes and the database stays as it was.
// Gives 0 with `backup`, or the code of the failure.
int put_in_place(TextFile& text, int written, const std::string& name, const FileFolder& folder, Backup kind,
                 std::string& backup)
{
    if (written == dos_ok)
        written = keep_old_file(name, folder, kind, backup);
    if (written != dos_ok) {
        abandon_text_file(text);
        return written;
    }
    written = close_text_file(text);
    if (kind != Backup::numbered)
        return written;
    if (written == dos_ok) {
        drop_old_backups(name, folder);
    } else if (!backup.empty()) {
        // The database stays as it was: a copy of it is no backup of anything.
        remove_folder_file(folder, backup);
        backup.clear();
    }
    return written;
}

std::string_view line_end_bytes(LineEnd end)
{
    switch (end) {
    case LineEnd::cr_lf:
        return "\r\n";
    case LineEnd::cr:
        return "\r";
    default:
        return "";
    }
}

// Writes the renumbered database beside the old one (see renumber_database).
int write_renumbered(const std::string& name, const FileFolder& folder, const Renumbering& renumbering, TextFile& text)
{
    LineSurvey survey;
    int result = open_line_survey(survey, name, folder);
    if (result != dos_ok)
        return result;
    assign_text_file(text, name, folder);
    // Never over the database itself, which is being read: a folder that
    // takes no new file gets no repair at all.
    result = create_text_file_beside(text);
    SurveyedLine line;
    std::uint64_t number = 0;
    LineEnd last_end = LineEnd::cr_lf;
    while (result == dos_ok && survey_next_line(survey, line)) {
        ++number;
        if ((number - 1) % (field_count + 1) == 0)
            write_file_text(text, separator_line(last_number_in_sequence((number - 1) / (field_count + 1))));
        else
            write_file_text(text, line.bytes);
        write_file_text(text, line_end_bytes(line.end));
        last_end = line.end;
    }
    if (renumbering.add_last_separator) {
        if (last_end != LineEnd::cr_lf && last_end != LineEnd::cr)
            write_file_text(text, "\r\n");
        write_file_line(text, separator_line(last_number_in_sequence(renumbering.records)));
    }
    std::string piece;
    if (!renumbering.cut_end_mark)
        while (survey_rest(survey, piece))
            write_file_text(text, piece);
    if (survey.failure != 0 && result == dos_ok)
        result = survey.failure;
    close_line_survey(survey);
    return result != dos_ok ? result : text.failure;
}

}  // namespace

bool read_database_snapshot(const std::string& name, const FileFolder& folder, DatabaseSnapshot& snapshot,
                            std::string& why, const RecordTaker& each)
{
    close_database_snapshot(snapshot);
    snapshot = DatabaseSnapshot{};
    FramedReader reader;
    SurveyedLine line;
    if (!open_framed(reader, name, folder) || !read_opening(reader, line)) {
        why = reader.why;
        return false;
    }
    snapshot.last_number = number_of(line.bytes);
    std::size_t expected = records_in(name, folder);
    snapshot.hashes.reserve(expected);
    snapshot.starts.reserve(expected);
    snapshot.numbers.reserve(expected);
    StoredRecord record;
    std::string separator;
    for (;;) {
        std::uint64_t start = reader.survey.offset;
        if (!read_framed_record(reader, record, separator))
            break;
        snapshot.hashes.push_back(hash_of_values(record));
        snapshot.unfitted.push_back(!std::all_of(record.begin(), record.end(), is_fitted_already));
        snapshot.starts.push_back(start);
        snapshot.last_number = number_of(separator);
        std::int16_t number = 0;
        snapshot.numbers.push_back(record_number_from_separator(separator, number) ? number : no_record_number);
        if (each)
            each(snapshot.hashes.size() - 1, record);
    }
    if (!reader.why.empty()) {
        why = reader.why;
        return false;
    }
    snapshot.length = reader.fingerprint.length;
    snapshot.fingerprint = reader.fingerprint.hash;
    // The reader's file stays open, for reading records again.
    snapshot.held = std::move(reader.survey);
    reader.opened = false;
    return true;
}

std::size_t snapshot_records(const DatabaseSnapshot& snapshot)
{
    return snapshot.hashes.size();
}

bool snapshot_record(DatabaseSnapshot& snapshot, std::size_t r, StoredRecord& record)
{
    if (r >= snapshot.starts.size() || seek_line_survey(snapshot.held, snapshot.starts[r]) != dos_ok)
        return false;
    SurveyedLine line;
    for (std::string& value : record) {
        if (!survey_next_line(snapshot.held, line) || line.end != LineEnd::cr_lf)
            return false;
        value = std::move(line.bytes);
    }
    return hash_of_values(record) == snapshot.hashes[r];
}

void close_database_snapshot(DatabaseSnapshot& snapshot)
{
    close_line_survey(snapshot.held);
}

bool database_begins_with(const std::string& name, const FileFolder& folder, const DatabaseSnapshot& snapshot,
                          std::uint64_t& records)
{
    records = 0;
    FramedReader reader;
    SurveyedLine line;
    if (!open_framed(reader, name, folder) || !read_opening(reader, line))
        return false;
    StoredRecord record;
    std::string separator;
    bool holds = snapshot.hashes.empty() && reader.fingerprint.length == snapshot.length &&
                 reader.fingerprint.hash == snapshot.fingerprint;
    while (read_framed_record(reader, record, separator)) {
        if (++records == snapshot.hashes.size())
            holds = reader.fingerprint.length == snapshot.length && reader.fingerprint.hash == snapshot.fingerprint;
    }
    return holds && reader.why.empty();
}

int rewrite_database(const std::string& name, const FileFolder& folder, const DatabaseSnapshot& snapshot,
                     const RecordChanges& changes, RewriteResult& result)
{
    result = RewriteResult{};
    FramedReader reader;
    SurveyedLine line;
    if (!open_framed(reader, name, folder) || !read_opening(reader, line))
        return dos_disk_read_error;
    TextFile text;
    assign_text_file(text, name, folder);
    // Never over the database itself, which is being read: a folder that
    // takes no new file gets no rewrite at all.
    int written = create_text_file_beside(text);
    if (written != dos_ok)
        return written;
    bool renumber = !changes.removed.empty();
    write_file_line(text, renumber ? std::string(first_separator_line) : line.bytes);
    std::int16_t last = renumber ? std::int16_t{1} : number_of(line.bytes);
    StoredRecord record;
    std::string separator;
    std::uint64_t place = 0;
    // The file must still begin with the bytes the snapshot was read from.
    auto prefix_holds = [&] {
        return reader.fingerprint.length == snapshot.length && reader.fingerprint.hash == snapshot.fingerprint;
    };
    bool prefix_checked = snapshot.hashes.empty() && prefix_holds();
    while (read_framed_record(reader, record, separator)) {
        ++place;
        if (place == snapshot.hashes.size())
            prefix_checked = prefix_holds();
        if (changes.removed.count(place) != 0) {
            result.new_place.push_back(0);
            continue;
        }
        auto replaced = changes.replaced.find(place);
        for (const std::string& value : replaced != changes.replaced.end() ? replaced->second : record)
            write_file_line(text, value);
        ++result.records;
        result.new_place.push_back(result.records);
        last = renumber ? last_number_in_sequence(result.records) : number_of(separator);
        write_file_line(text, renumber ? separator_line(last) : separator);
    }
    bool whole = reader.why.empty() && prefix_checked;
    for (const StoredRecord& added : changes.appended) {
        for (const std::string& value : added)
            write_file_line(text, value);
        ++result.records;
        last = static_cast<std::int16_t>(last + 1);
        write_file_line(text, separator_line(last));
    }
    result.last_number = last;
    return put_in_place(text, whole ? text.failure : dos_disk_read_error, name, folder, Backup::numbered,
                        result.backup);
}

int renumber_database(const std::string& name, const FileFolder& folder, const Renumbering& renumbering,
                      std::string& backup)
{
    TextFile text;
    int written = write_renumbered(name, folder, renumbering, text);
    return put_in_place(text, written, name, folder, Backup::kept_for_good, backup);
}
