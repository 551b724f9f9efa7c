// ---- Contacts made ready to store --------------------------------------------------------
#include "ktk/import/import_preparing.h"

#include <algorithm>

#include "ktk/import/value_fitting.h"
#include "ktk/text/messages.h"
#include "ktk/text/text_codes.h"

namespace {

// Takes one contact from its values as read to a record ready to store. The values are first
// brought to stored form, fitted or else checked with a failure ending the work, then leftovers
// may be appended to the notes, and only then is the record tested for being empty or a duplicate.
// That order matters: the leftovers are counted after the notes took theirs, and a contact holding
// only leftovers can still become a record. The summary and the keys in ImportPreparing build up
// from contact to contact, so one object must serve the whole import.
constexpr char note_separator[] = "; ";

bool all_empty(const StoredRecord& stored)
{
    return std::all_of(stored.begin(), stored.end(), [](const std::string& value) { return value.empty(); });
}

// The stored values, each fitted where it must be; every change is listed.
void fit_values(ImportPreparing& preparing, const Contact& contact, StoredRecord& stored)
{
    for (int field = 0; field < field_count; ++field) {
        std::string fitted;
        const std::string& before = contact.values[field];
        // fit_value fills stored[field] whether or not it had to change something, so this skips
        // only the report, not the value.
        if (!fit_value(before, longest_stored_value, stored[field], fitted))
            continue;
        ++preparing.summary.changed;
        std::size_t characters = 0;
        // Counts characters rather than bytes by passing over UTF-8 continuation bytes (10xxxxxx):
        // "č" is two bytes but counts once.
        for (char c : before)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        // A value that is too long but also had characters replaced is no longer a prefix of the
        // original, and is reported as a change instead.
        if (characters > longest_stored_value && before.compare(0, fitted.size(), fitted) == 0) {
            // Cut only: where it now ends tells more than where both begin.
            std::size_t tail = fitted.size() > 30 ? fitted.size() - 30 : 0;
            // Steps back to the first byte of a character, so that the quoted ending never starts
            // in the middle of one.
            while (tail > 0 && (static_cast<unsigned char>(fitted[tail]) & 0xC0) == 0x80)
                --tail;
            report_error_at(preparing.shown, contact.lines[field], field_name(field),
                            quoted_input(before) + " cut at a word's end to " + std::to_string(stored[field].size()) +
                                " characters, ending " + quoted_input("..." + fitted.substr(tail)));
        } else {
            report_change_at(preparing.shown, contact.lines[field], field_name(field), before, fitted);
        }
    }
}

// How a leftover reads in Poznamky: an e-mail or web address as it is,
// anything else after its name.
std::string note_piece(const Leftover& left)
{
    bool plain = left.is_email || left.name == "URL";
    return plain ? left.value : left.name + ": " + left.value;
}

// Appends to Poznamky what fits of what no field holds, e-mails first; what
// does not fit stays in `contact.rest`.
void put_rest_in_notes(ImportPreparing& preparing, Contact& contact, StoredRecord& stored)
{
    std::stable_partition(contact.rest.begin(), contact.rest.end(), [](const Leftover& left) { return left.is_email; });
    std::vector<Leftover> still;
    std::string& notes = stored[field_notes];
    for (const Leftover& left : contact.rest) {
        std::string piece;
        std::string fitted;
        std::string utf8 = note_piece(left);
        bool refused = false;
        if (preparing.options.fit)
            fit_value(utf8, longest_stored_value, piece, fitted);
        else
            refused = !stored_value(utf8, piece).empty();
        // The separator takes room only when the notes already hold something.
        std::size_t room = notes.empty() ? 0 : std::string(note_separator).size();
        // Stored text has one byte to a character, so sizes compare directly with the limit: at
        // 126, notes of 120 and a piece of 5 need 120 + 2 + 5 = 127, and the piece stays behind.
        // The loop goes on, as a shorter piece may still fit. A leading "-" matters only where the
        // piece would begin the notes.
        if (refused || left.value.empty() || notes.size() + room + piece.size() > longest_stored_value ||
            (notes.empty() && !piece.empty() && piece[0] == '-')) {
            still.push_back(left);
            continue;
        }
        notes += (notes.empty() ? "" : note_separator) + piece;
    }
    contact.rest = std::move(still);
}

}  // namespace

Prepared prepare_contact(ImportPreparing& preparing, Contact& contact, StoredRecord& stored)
{
    if (preparing.options.fit)
        fit_values(preparing, contact, stored);
    else if (!store_contact(contact, preparing.shown, stored))
        return Prepared::failed;
    if (preparing.options.notes_get_the_rest)
        put_rest_in_notes(preparing, contact, stored);
    // Runs before the two skips below, so the leftovers of a skipped contact are counted too.
    count_not_stored(preparing.summary, contact.rest);
    if (all_empty(stored)) {
        ++preparing.summary.empty;
        return Prepared::skip;
    }
    // The key is added by the same call that looks for it, so a second copy within the input is
    // found as well. With keep_duplicates the keys are neither asked nor extended.
    if (!preparing.options.keep_duplicates && !add_record_key(preparing.keys, key_of(stored))) {
        ++preparing.summary.duplicates;
        return Prepared::skip;
    }
    ++preparing.summary.imported;
    return Prepared::store;
}
