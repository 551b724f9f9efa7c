// ---- The state file of ktk sync ---------------------------------------------------------
#include "ktk/sync_state/sync_state.h"

#include <cstdio>

#include "ktk/sync_state/state_fingerprint.h"
#include "ktk/text/messages.h"
#include "ktk/text/text_codes.h"
#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/file_copies.h"
#include "platform/dos_files/line_survey.h"

namespace {

constexpr char header[] = "ktk-sync 1";
constexpr std::size_t card_fields = 8 + field_count;

std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (byte < 0x20 || byte == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            out += code;
        } else
            out.push_back(c);
    }
    return out;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool unescaped(const std::string& text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case '\\':
            out.push_back('\\');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 'x':
            if (i + 2 >= text.size() || hex_digit(text[i + 1]) < 0 || hex_digit(text[i + 2]) < 0)
                return false;
            out.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
            i += 2;
            break;
        default:
            return false;
        }
    }
    return true;
}

std::vector<std::string> split_tabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

std::string hex_of(std::uint64_t value)
{
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool hash_from(const std::string& text, std::uint64_t& value)
{
    value = 0;
    if (text.size() != 16)
        return false;
    for (char c : text) {
        int digit = hex_digit(c);
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

bool number_from(const std::string& text, std::uint64_t& value)
{
    value = 0;
    if (text.empty() || text.size() > 12)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

const char* state_word(EntryState state)
{
    switch (state) {
    case EntryState::deleted_there:
        return "deleted-there";
    case EntryState::uploading:
        return "uploading";
    case EntryState::deleted_here:
        return "deleted-here";
    case EntryState::card_only:
        return "card-only";
    default:
        return "agreed";
    }
}

bool state_from(const std::string& word, EntryState& state)
{
    for (EntryState candidate : {EntryState::agreed, EntryState::deleted_there, EntryState::uploading,
                                 EntryState::deleted_here, EntryState::card_only})
        if (word == state_word(candidate)) {
            state = candidate;
            return true;
        }
    return false;
}

bool entry_from(const std::vector<std::string>& fields, SyncEntry& entry, std::string& why)
{
    if (fields.size() != card_fields) {
        why = "a card line of " + std::to_string(fields.size()) + " fields, not " + std::to_string(card_fields);
        return false;
    }
    std::vector<std::string> texts(card_fields);
    for (std::size_t i = 1; i < card_fields; ++i)
        if (!unescaped(fields[i], texts[i])) {
            why = "a broken escape";
            return false;
        }
    if (!state_from(texts[1], entry.state) || !number_from(texts[2], entry.position) ||
        !hash_from(texts[6], entry.record_hash) || !hash_from(texts[7], entry.card_hash)) {
        why = "a card line whose state, position or hashes cannot be read";
        return false;
    }
    entry.uid = texts[3];
    entry.href = texts[4];
    entry.etag = texts[5];
    StoredRecord base;
    if (entry.href.empty()) {
        why = "a card without its href";
        return false;
    }
    for (int field = 0; field < field_count; ++field) {
        char32_t missing = 0;
        if (!cp852_from_utf8(texts[8 + static_cast<std::size_t>(field)], base[field], missing)) {
            why = "a value that is not in code page 852";
            return false;
        }
    }
    entry.base = packed_values(base);
    return true;
}

// The lines before the cards: the header and the settings.
std::string settings_text(const SyncState& state)
{
    std::string out = std::string(header) + "\r\n";
    auto setting = [&out](const char* key, const std::string& value) {
        if (!value.empty())
            out += std::string(key) + "\t" + escaped(value) + "\r\n";
    };
    setting("url", state.url);
    setting("book", state.book);
    setting("user", state.user);
    setting("ca-file", state.ca_file);
    setting("token", state.token);
    for (const MergedCard& card : state.merged)
        out += "merged\t" + escaped(card.href) + "\t" + escaped(card.into) + "\r\n";
    return out;
}

// One card line, with its line end.
std::string entry_text(const SyncEntry& entry)
{
    std::string out = std::string("card\t") + state_word(entry.state) + "\t" + std::to_string(entry.position) + "\t" +
                      escaped(entry.uid) + "\t" + escaped(entry.href) + "\t" + escaped(entry.etag) + "\t" +
                      hex_of(entry.record_hash) + "\t" + hex_of(entry.card_hash);
    for (const std::string& value : unpacked_values(entry.base))
        out += "\t" + escaped(utf8_from_cp852(value));
    return out + "\r\n";
}

// Takes line `number` (from 1) of a state file into `state`.
bool take_state_line(const std::string& line, std::uint64_t number, SyncState& state, std::string& why)
{
    if (number == 1) {
        if (line == header)
            return true;
        why = std::string("not a ktk sync state (its first line is not \"") + header + "\")";
        return false;
    }
    std::vector<std::string> fields = split_tabs(line);
    const std::string& key = fields[0];
    if (key == "card") {
        SyncEntry entry;
        if (!entry_from(fields, entry, why))
            return false;
        state.entries.push_back(std::move(entry));
        return true;
    }
    if (key == "merged") {
        MergedCard card;
        if (fields.size() != 3 || !unescaped(fields[1], card.href) || !unescaped(fields[2], card.into) ||
            card.href.empty() || card.into.empty()) {
            why = "a merged card's line that cannot be read";
            return false;
        }
        state.merged.push_back(std::move(card));
        return true;
    }
    std::string value;
    if (fields.size() != 2 || !unescaped(fields[1], value)) {
        why = "a line that is no setting";
        return false;
    }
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
    else {
        why = "an unknown setting \"" + key + "\"";
        return false;
    }
    return true;
}

}  // namespace

std::string sync_state_text(const SyncState& state)
{
    std::string out = settings_text(state);
    for (const SyncEntry& entry : state.entries)
        out += entry_text(entry);
    return out;
}

bool sync_entry_from_line(const std::string& line, SyncEntry& entry, std::string& why)
{
    std::vector<std::string> fields = split_tabs(line);
    if (fields[0] != "card") {
        why = "not a card line";
        return false;
    }
    return entry_from(fields, entry, why);
}

bool sync_state_from_lines(const std::vector<std::string>& lines, SyncState& state, std::string& why,
                           std::uint64_t& bad_line)
{
    state = SyncState{};
    bad_line = 1;
    if (lines.empty()) {
        why = std::string("not a ktk sync state (its first line is not \"") + header + "\")";
        return false;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bad_line = i + 1;
        if (!take_state_line(lines[i], bad_line, state, why))
            return false;
    }
    return true;
}

bool read_sync_state(const std::string& name, const FileFolder& folder, const std::string& shown, SyncState& state,
                     bool& exists)
{
    return read_sync_state_with(name, folder, shown, state, exists, nullptr, nullptr);
}

bool read_sync_state_with(const std::string& name, const FileFolder& folder, const std::string& shown, SyncState& state,
                          bool& exists, const EntryTaker& take_entry, LineSurvey* held)
{
    state = SyncState{};
    LineSurvey survey;
    int opened = open_line_survey(survey, name, folder);
    exists = opened != dos_file_not_found;
    if (!exists)
        return true;
    if (opened != dos_ok) {
        report_error(shown, "cannot be read: " + dos_error_text(opened));
        return false;
    }
    // Each line is taken as it is read: the file of a large book is never
    // held whole beside the state made from it.
    if (!take_entry)
        state.entries.reserve(count_surveyed_lines(name, folder));  // room made once, not by doubling
    SurveyedLine line;
    bool too_long = false;
    std::uint64_t number = 0;
    std::string why;
    bool taken = true;
    std::uint64_t fingerprint = state_fingerprint_start;
    while (taken && !too_long && survey_next_line(survey, line)) {
        too_long = line.length > line.bytes.size();
        fingerprint = add_line_to_fingerprint(fingerprint, line.bytes);
        taken = too_long || take_state_line(line.bytes, ++number, state, why);
        if (taken && !too_long && take_entry && !state.entries.empty()) {
            take_entry(state.entries.back(), line.offset);
            state.entries.clear();
        }
    }
    state.fingerprint = fingerprint;
    int failure = survey.failure;
    if (held != nullptr && failure == 0 && taken && !too_long)
        *held = std::move(survey);
    else
        close_line_survey(survey);
    if (too_long || failure != 0) {
        report_error(shown, too_long ? "a line longer than a state file holds; remove the file to start anew"
                                     : "cannot be read: " + dos_error_text(failure));
        return false;
    }
    if (taken && number == 0) {
        taken = false;
        why = std::string("not a ktk sync state (its first line is not \"") + header + "\")";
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
    auto write = [&](const std::string& text) {
        written = add_text_to_fingerprint(written, text);
        return write_file_text(file, text);
    };
    if (result == dos_ok)
        result = write(settings_text(state));
    SyncEntry entry;
    for (std::size_t e = 0; result == dos_ok && e < entries; ++e)
        result = give_entry(e, entry) ? write(entry_text(entry)) : dos_disk_read_error;
    if (result != dos_ok) {
        abandon_text_file(file);
        return result;
    }
    result = close_text_file(file);
    if (result == dos_ok && fingerprint != nullptr)
        *fingerprint = written;
    return result;
}
