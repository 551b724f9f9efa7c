// ---- The state file of ktk sync ---------------------------------------------------------
#include "ktk/sync_state/sync_state.h"

#include "ktk/sync_state/state_fields.h"
#include "ktk/sync_state/state_fingerprint.h"
#include "ktk/sync_state/state_lines.h"
#include "ktk/sync_state/state_waiting.h"
#include "ktk/text/messages.h"
#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/file_copies.h"
#include "platform/dos_files/line_survey.h"

namespace {

// Reads and writes the state file one line at a time, hashing the lines as they pass. A single
// line taker serves both the file reader and the reader of lines in memory: the header fixes the
// form, and the form decides how the lines after it are read. Card entries go out through a
// callback when reading and come in through one when writing, so the entries need not all be in
// memory. The helpers between settle which value counts where an entry may hold either a value or
// only its hash.
constexpr char first_header[] = "ktk-sync 1";
constexpr char header[] = "ktk-sync 2";

std::string not_a_state()
{
    return std::string("not a ktk sync state (its first line is not \"") + header + "\")";
}

// The lines before the cards: the header, the settings, and the folder the
// hrefs are in.
std::string settings_text(const SyncState& state, std::string_view href_folder)
{
    std::string out = std::string(header) + "\r\n";
    auto setting = [&out](const char* key, std::string_view value) {
        if (value.empty())
            return;
        out += key;
        out.push_back('\t');
        append_escaped(out, value);
        out += "\r\n";
    };
    setting("url", state.url);
    setting("book", state.book);
    setting("user", state.user);
    setting("ca-file", state.ca_file);
    setting("token", state.token);
    // Has to come before the first card line, because the reader passes the folder known so far
    // along with each card.
    setting("hrefs", href_folder);
    for (const MergedCard& card : state.merged) {
        out += "merged\t";
        append_escaped(out, card.href);
        out.push_back('\t');
        append_escaped(out, card.into);
        out += "\r\n";
    }
    append_run_lines(out, state);
    return out;
}

// A setting's line into `state` (and `form`).
bool take_setting(std::string_view line, SyncState& state, StateForm& form, std::string& why)
{
    LineFields fields;
    split_fields(line, fields);
    if (is_run_line(fields))
        return take_run_line(fields, state, why);
    // Both hrefs must be there and not empty. A "merged" line with another number of fields falls
    // through and is refused below as a setting.
    if (fields.count == 3 && fields.field[0] == "merged") {
        MergedCard card;
        if (!unescape_field(fields.field[1], card.href) || !unescape_field(fields.field[2], card.into) ||
            card.href.empty() || card.into.empty()) {
            why = "a merged card's line that cannot be read";
            return false;
        }
        state.merged.push_back(std::move(card));
        return true;
    }
    std::string_view key;
    std::string value;
    if (!setting_from_line(line, key, value, why))
        return false;
    if (key == "url")
        state.url = value;
    else if (key == "book")
        state.book = value;
    else if (key == "user")
        state.user = value;
    else if (key == "ca-file")
        state.ca_file = value;
    else if (key == "token")
        state.token = value;
    else if (key == "hrefs" && form.version == 2)
        form.href_folder = value;
    else {
        // An "hrefs" line in a file of the first form ends here too, as that form keeps its hrefs
        // whole.
        why = "an unknown setting \"" + std::string(key) + "\"";
        return false;
    }
    return true;
}

// Reads the state's lines in order: the header first, then settings and
// cards. A card's entry goes to `take_entry`.
struct LineTaker {
    SyncState& state;
    StateForm form;
    SyncEntry entry;  // its strings' room kept from one card to the next
    std::string why;

    // Lines must come in order from number 1, since the header and the "hrefs" line set the `form`
    // by which later ones are read. When it gives false, `why` holds the reason.
    bool take(std::string_view line, std::uint64_t number, const std::function<void(SyncEntry&)>& take_entry)
    {
        if (number == 1) {
            // Version 0 stands for a first line that is neither header.
            form.version = line == header ? 2 : line == first_header ? 1 : 0;
            if (form.version == 0)
                why = not_a_state();
            return form.version != 0;
        }
        if (!is_card_line(line, form))
            return take_setting(line, state, form, why);
        if (!card_from_line(line, form, entry, why))
            return false;
        // The callback gets the taker's own entry, which the next card overwrites, so it must copy
        // what it wants to keep.
        take_entry(entry);
        return true;
    }
};

}  // namespace

int print_of_value(std::string_view value)
{
    // The remainder runs from 0 to 254, and adding 1 keeps 0 free for empty values while still
    // fitting a byte: a hash of 509 gives 255, one of 510 gives 1.
    return value.empty() ? 0 : 1 + static_cast<int>(add_to_fnv1a(fnv1a_start, value) % 255);
}

ValuePrint print_of_values(const StoredRecord& values)
{
    ValuePrint print{};
    for (int field = 0; field < field_count; ++field)
        print[static_cast<std::size_t>(field)] = static_cast<unsigned char>(print_of_value(values[field]));
    return print;
}

std::uint64_t hash_of_etag(std::string_view etag)
{
    // Without the test an empty ETag would hash to the start value and look like a known version.
    return etag.empty() ? 0 : add_to_fnv1a(fnv1a_start, etag);
}

std::uint64_t etag_hash_of(const SyncEntry& entry)
{
    return entry.etag.empty() ? entry.etag_hash : hash_of_etag(entry.etag);
}

std::uint64_t base_hash_of(const SyncEntry& entry)
{
    // Values that are held win over the stored hash, which is not looked at then. They are
    // unpacked and hashed on each call, so a caller needing the hash repeatedly does better to
    // keep it.
    return entry.base.empty() ? entry.base_hash : hash_of_values(unpacked_values(entry.base));
}

ValuePrint base_print_of(const SyncEntry& entry)
{
    return entry.base.empty() ? entry.base_print : print_of_values(unpacked_values(entry.base));
}

bool record_stands_for_base(const SyncEntry& entry, std::uint64_t base_hash)
{
    // Equal hashes are not enough: with the record deleted, or none there at all, the database
    // could not give the values back. An entry in state deleted_there still passes, as its record
    // is kept.
    return base_hash == entry.record_hash && entry.state != EntryState::deleted_here &&
           entry.state != EntryState::card_only;
}

bool state_keeps_values(const SyncEntry& entry)
{
    return !entry.base.empty() && !record_stands_for_base(entry, base_hash_of(entry));
}

void set_etag(SyncEntry& entry, const std::string& etag)
{
    // Both change together: with an empty ETag the hash becomes 0, so etag_hash_of cannot fall
    // back to that of an earlier version.
    entry.etag = etag;
    entry.etag_hash = hash_of_etag(etag);
}

std::string sync_state_text(const SyncState& state)
{
    // The first entry's folder serves for the whole file. With no entries it is empty, and no
    // "hrefs" line is written.
    std::string_view folder = state.entries.empty() ? std::string_view() : folder_of_href(state.entries[0].href);
    std::string out = settings_text(state, folder);
    for (const SyncEntry& entry : state.entries)
        append_card_line(out, entry, folder);
    return out;
}

bool sync_entry_from_line(std::string_view line, const StateForm& form, SyncEntry& entry, std::string& why)
{
    return card_from_line(line, form, entry, why);
}

bool sync_state_from_lines(const std::vector<std::string>& lines, SyncState& state, std::string& why,
                           std::uint64_t& bad_line)
{
    state = SyncState{};
    bad_line = 1;
    if (lines.empty()) {
        why = not_a_state();
        return false;
    }
    LineTaker taker{state, {}, {}, {}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bad_line = i + 1;
        // The entry is copied, not moved, so the taker keeps its strings' room. After a failure
        // the entries taken so far remain in `state`.
        if (!taker.take(lines[i], bad_line, [&state](SyncEntry& entry) { state.entries.push_back(entry); })) {
            why = taker.why;
            return false;
        }
    }
    return true;
}

bool read_sync_state(const std::string& name, const FileFolder& folder, const std::string& shown, SyncState& state,
                     bool& exists)
{
    return read_sync_state_with(name, folder, shown, state, exists, nullptr, nullptr, nullptr);
}

bool read_sync_state_with(const std::string& name, const FileFolder& folder, const std::string& shown, SyncState& state,
                          bool& exists, const EntryTaker& take_entry, LineSurvey* held, StateForm* form)
{
    state = SyncState{};
    LineSurvey survey;
    if (!open_sync_file(survey, name, folder, shown, exists))
        return false;
    if (!exists)
        return true;
    // Each line is taken as it is read: the file of a large book is never
    // held whole beside the state made from it.
    if (!take_entry)
        state.entries.reserve(count_surveyed_lines(name, folder));  // room made once, not by doubling
    SurveyedLine line;
    bool too_long = false;
    std::uint64_t number = 0;
    bool taken = true;
    std::uint64_t fingerprint = state_fingerprint_start;
    LineTaker taker{state, {}, {}, {}};
    // `line` is captured by reference, so the offset is that of the line being taken when the call
    // comes.
    auto take = [&](SyncEntry& entry) {
        if (take_entry)
            take_entry(entry, line.offset);
        else
            state.entries.push_back(entry);
    };
    while (taken && !too_long && survey_next_line(survey, line)) {
        too_long = line.length > line.bytes.size();
        fingerprint = add_line_to_fingerprint(fingerprint, line.bytes);
        // An overlong line is not parsed, only its kept part is there; `taken` stays true so that
        // the message below is about the length and not about a damaged line.
        taken = too_long || taker.take(line.bytes, ++number, take);
    }
    state.fingerprint = fingerprint;
    if (form != nullptr)
        *form = taker.form;
    int failure = survey.failure;
    // The survey passes to the caller only after a read with no error, no refused line and no
    // overlong one; the caller then has the open file to close. Otherwise it is closed here.
    // `failure` is copied out before, as the move may leave nothing to read it from.
    if (held != nullptr && failure == 0 && taken && !too_long)
        *held = std::move(survey);
    else
        close_line_survey(survey);
    if (too_long || failure != 0) {
        report_error(shown, too_long ? "a line longer than a state file holds; remove the file to start anew"
                                     : "cannot be read: " + dos_error_text(failure));
        return false;
    }
    std::string why = taker.why;
    if (taken && number == 0) {
        taken = false;
        why = not_a_state();
        number = 1;
    }
    if (!taken) {
        report_error_at(shown, number, "", why + "; remove the file, and the next sync pairs cards and records anew");
        return false;
    }
    return true;
}

int write_sync_state(const std::string& name, const FileFolder& folder, const SyncState& state,
                     std::uint64_t* fingerprint)
{
    return write_sync_state_with(
        name, folder, state, state.entries.size(),
        [&state](std::size_t e, SyncEntry& entry) {
            // A copy, since `state` is const and the writer reuses its one entry for each card.
            entry = state.entries[e];
            return true;
        },
        fingerprint);
}

int write_sync_state_with(const std::string& name, const FileFolder& folder, const SyncState& state,
                          std::size_t entries, const EntryGiver& give_entry, std::uint64_t* fingerprint)
{
    TextFile file;
    assign_text_file(file, name, folder);
    int result = create_text_file(file);
    if (result == dos_ok)
        result = make_file_private(file);
    // Line by line: the state of a large book is never held as one text.
    std::uint64_t written = state_fingerprint_start;
    // All text must go through here: a write past it would leave the fingerprint differing from
    // the one a later read computes from the file's lines.
    auto write = [&](const std::string& text) {
        written = add_text_to_fingerprint(written, text);
        return write_file_text(file, text);
    };
    // The hrefs are written in the folder of the first one (the book's).
    SyncEntry entry;
    std::string folder_of_first, text;
    // The first entry is fetched ahead of the settings because their "hrefs" line needs its
    // folder.
    if (result == dos_ok && entries > 0 && !give_entry(0, entry))
        result = dos_disk_read_error;
    if (entries > 0)
        folder_of_first = folder_of_href(entry.href);
    if (result == dos_ok)
        result = write(settings_text(state, folder_of_first));
    for (std::size_t e = 0; result == dos_ok && e < entries; ++e) {
        // Entry 0 is already in `entry`, so the giver is asked for each place once, in rising
        // order. It is handed the previous card's entry and must set every field, or old values
        // would slip into the next line.
        if (e > 0 && !give_entry(e, entry)) {
            result = dos_disk_read_error;
            break;
        }
        text.clear();
        append_card_line(text, entry, folder_of_first);
        result = write(text);
    }
    if (result != dos_ok) {
        // Whatever step failed, the new file is given up and the first error code is returned.
        abandon_text_file(file);
        return result;
    }
    result = close_text_file(file);
    // Handed out only once the close has succeeded, so a caller does not take the fingerprint of a
    // file that never came into place.
    if (result == dos_ok && fingerprint != nullptr)
        *fingerprint = written;
    return result;
}
