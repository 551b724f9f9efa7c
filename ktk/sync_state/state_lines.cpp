// ---- The card lines of the sync state, in its two forms ---------------------------------------
#include "ktk/sync_state/state_lines.h"

#include "ktk/sync_state/state_fields.h"
#include "ktk/text/text_codes.h"

namespace {

// Eight fields stand before the values: the word "card", state, position, UID, href, ETag, and the
// hashes of the record and the card.
constexpr std::size_t first_form_fields = 8 + field_count;
// Place, href, UID, ETag hash, record hash, card hash and print. The base may follow as one hash
// or as its values.
constexpr std::size_t short_fields = 7;

int hex_value(char c)
{
    // Small letters only: uuid_name_from writes small letters, so a name with capitals would come
    // back as another href if it were packed.
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// What a UID ending in "*" stands for: the href's name without ".vcf".
std::string_view stem_of_href(std::string_view href)
{
    // Without a slash rfind gives npos, and npos + 1 is 0: the whole href is the name.
    std::string_view name = href.substr(href.rfind('/') + 1);
    // A name that is only ".vcf" stays whole, so the stem is not cut down to nothing.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".vcf")
        name.remove_suffix(4);
    return name;
}

void append_uid(std::string& out, std::string_view uid, std::string_view href)
{
    std::string_view stem = stem_of_href(href);
    // The end of the UID that repeats the card's name is written as "*": with the href
    // /book/ab12.vcf, "urn:uuid:ab12" becomes "urn:uuid:*", and "ab12" just "*". An empty stem is
    // left out, since every UID would end in it.
    if (!stem.empty() && uid.size() >= stem.size() && uid.substr(uid.size() - stem.size()) == stem) {
        append_escaped(out, uid.substr(0, uid.size() - stem.size()));
        out.push_back('*');
    } else if (!uid.empty() && uid.back() == '*') {
        append_escaped(out, uid.substr(0, uid.size() - 1));
        out += "\\x2A";  // a "*" of its own, not the href's name
    } else {
        append_escaped(out, uid);
    }
}

bool uid_from(std::string_view field, std::string_view href, std::string& uid)
{
    // Looked for before the escapes are undone: a star belonging to the UID itself was written
    // \x2A, so the field then ends in "A" and is not taken for the mark.
    bool ends_with_name = !field.empty() && field.back() == '*';
    if (ends_with_name)
        field.remove_suffix(1);
    if (!unescape_field(field, uid))
        return false;
    if (ends_with_name)
        uid += stem_of_href(href);
    return true;
}

// A card's name that ktk gave it: a UUID (in small letters) and ".vcf".
bool is_uuid_name(std::string_view name)
{
    // 36 characters of UUID and the 4 of ".vcf".
    if (name.size() != 40 || name.substr(36) != ".vcf")
        return false;
    for (std::size_t i = 0; i < 36; ++i) {
        char c = name[i];
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : hex_value(c) < 0)
            return false;
    }
    return true;
}

// Takes only a name that is_uuid_name has accepted; neither length nor digits are checked again.
// Its 32 digits become 16 bytes, so the field is "~" and 22 characters instead of 40.
void append_uuid_name(std::string& out, std::string_view name)
{
    unsigned char bytes[16];
    std::size_t next = 0;
    for (std::size_t i = 0; i < 36;) {
        if (name[i] == '-') {
            ++i;
            continue;
        }
        // The dashes part the digits into runs of 8, 4, 4, 4 and 12, all even, so a pair never
        // reaches across a dash.
        bytes[next++] = static_cast<unsigned char>(hex_value(name[i]) << 4 | hex_value(name[i + 1]));
        i += 2;
    }
    out.push_back('~');
    append_base64(out, bytes, sizeof bytes);
}

bool uuid_name_from(std::string_view field, std::string& name)
{
    unsigned char bytes[16];
    if (!base64_from_field(field, bytes, sizeof bytes))
        return false;
    static const char digits[] = "0123456789abcdef";
    name.clear();
    for (std::size_t i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 fall at characters 8, 13, 18 and 23, the places
        // is_uuid_name asks for.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            name.push_back('-');
        name.push_back(digits[bytes[i] >> 4]);
        name.push_back(digits[bytes[i] & 15]);
    }
    name += ".vcf";
    return true;
}

void append_href(std::string& out, std::string_view href, std::string_view href_folder)
{
    // A name in the folder: what follows the folder, never beginning with "/"
    // itself (that would read as a path).
    bool in_folder = !href_folder.empty() && href.size() > href_folder.size() &&
                     href.substr(0, href_folder.size()) == href_folder && href[href_folder.size()] != '/';
    // With the folder /dav/book/, /dav/book/ann.vcf is written as ann.vcf, while a card elsewhere
    // keeps its full path. The reader tells them apart by the leading "/".
    if (!in_folder) {
        append_escaped(out, href);
        return;
    }
    std::string_view name = href.substr(href_folder.size());
    if (is_uuid_name(name)) {
        append_uuid_name(out, name);
        return;
    }
    // `name` has at least one character here, as the href is longer than the folder. Left bare,
    // its "~" would be read as the mark of a packed UUID.
    if (name[0] == '~') {
        out += "\\x7E";  // a "~" of its own
        name.remove_prefix(1);
    }
    append_escaped(out, name);
}

bool href_from(std::string_view field, const StateForm& form, std::string& href)
{
    // Tested on the field as written: a "~" of the name's own begins with a backslash here.
    if (!field.empty() && field[0] == '~') {
        if (!uuid_name_from(field.substr(1), href))
            return false;
    } else if (!unescape_field(field, href)) {
        return false;
    }
    // Both a packed UUID and a plain name get the folder back in front. An empty href stays empty,
    // for card_from_line to refuse.
    if (!href.empty() && href[0] != '/')
        href.insert(0, form.href_folder);
    return true;
}

// The 11 values of `fields` from `first` on (UTF-8) as the packed base.
bool base_from(const LineFields& fields, std::size_t first, std::string& base, std::string& why)
{
    // The values are gathered here first, so `base` is changed only when all of them could be
    // read.
    StoredRecord values;
    std::string text;
    for (int field = 0; field < field_count; ++field) {
        char32_t missing = 0;
        if (!unescape_field(fields.field[first + static_cast<std::size_t>(field)], text)) {
            why = "a broken escape";
            return false;
        }
        if (!cp852_from_utf8(text, values[field], missing)) {
            why = "a value that is not in code page 852";
            return false;
        }
    }
    base = packed_values(values);
    return true;
}

bool first_form_card(const LineFields& fields, SyncEntry& entry, std::string& why)
{
    // Checked before any field is looked at: in a shorter line the later fields would be empty
    // views, not values.
    if (fields.count != first_form_fields) {
        why = "a card line of " + std::to_string(fields.count) + " fields, not " + std::to_string(first_form_fields);
        return false;
    }
    if (!state_from_word(fields.field[1], entry.state) || !number_from_field(fields.field[2], entry.position) ||
        !hex_hash_from_field(fields.field[6], entry.record_hash) ||
        !hex_hash_from_field(fields.field[7], entry.card_hash)) {
        why = "a card line whose state, position or hashes cannot be read";
        return false;
    }
    if (!unescape_field(fields.field[3], entry.uid) || !unescape_field(fields.field[4], entry.href) ||
        !unescape_field(fields.field[5], entry.etag)) {
        why = "a broken escape";
        return false;
    }
    // This form holds the ETag itself, the short one only its hash; worked out here, the hash is
    // there after either.
    entry.etag_hash = hash_of_etag(entry.etag);
    if (!base_from(fields, 8, entry.base, why))
        return false;
    // This form has no hash or print of the base, so both are made from the values just read.
    StoredRecord base = unpacked_values(entry.base);
    entry.base_hash = hash_of_values(base);
    entry.base_print = print_of_values(base);
    return true;
}

// POSITION, and the state after a blank where it is not "agreed".
bool place_from(std::string_view field, SyncEntry& entry)
{
    // "42" is position 42, agreed; "42 uploading" names another state. "42 agreed" is refused, as
    // append_card_line never writes that word.
    std::size_t blank = field.find(' ');
    entry.state = EntryState::agreed;
    if (blank != std::string_view::npos &&
        (!state_from_word(field.substr(blank + 1), entry.state) || entry.state == EntryState::agreed))
        return false;
    return number_from_field(field.substr(0, blank), entry.position);
}

bool optional_hash_from(std::string_view field, std::uint64_t& value)
{
    // An empty field is taken as 0. For the ETag's hash that stands; for the card's, short_card
    // puts the base's hash in its place.
    value = 0;
    return field.empty() || hash_from_field(field, value);
}

// A print as its 11 bytes in base64url.
bool print_from(std::string_view field, ValuePrint& print)
{
    return base64_from_field(field, print.data(), print.size());
}

void append_print(std::string& out, const ValuePrint& print)
{
    append_base64(out, print.data(), print.size());
}

bool short_card(const LineFields& fields, const StateForm& form, SyncEntry& entry, std::string& why)
{
    std::size_t count = fields.count;
    // The count tells how the base is given: 7 fields when the record's hash stands for it, 8 with
    // a hash of its own, and 7 + field_count with all its values.
    if (count != short_fields && count != short_fields + 1 && count != short_fields + field_count) {
        why = "a card line of " + std::to_string(count) + " fields, not " + std::to_string(short_fields) + ", " +
              std::to_string(short_fields + 1) + " or " + std::to_string(short_fields + field_count);
        return false;
    }
    // Field 7 is read as a hash only in a line of 8 fields; in the longest form it is the first
    // value of the base.
    if (!place_from(fields.field[0], entry) || !optional_hash_from(fields.field[3], entry.etag_hash) ||
        !hash_from_field(fields.field[4], entry.record_hash) || !optional_hash_from(fields.field[5], entry.card_hash) ||
        !print_from(fields.field[6], entry.base_print) ||
        (count == short_fields + 1 && !hash_from_field(fields.field[7], entry.base_hash))) {
        why = "a card line whose place, state, hashes or print cannot be read";
        return false;
    }
    // The href comes first, since a UID ending in "*" takes its end from it.
    if (!href_from(fields.field[1], form, entry.href) || !uid_from(fields.field[2], entry.href, entry.uid)) {
        why = "a broken escape";
        return false;
    }
    // This form has no ETag text, and the values only in its longest lines; what the entry held
    // before must not pass for this card's.
    entry.etag.clear();
    entry.base.clear();
    if (count == short_fields)
        entry.base_hash = entry.record_hash;
    if (count == short_fields + field_count) {
        if (!base_from(fields, short_fields, entry.base, why))
            return false;
        StoredRecord base = unpacked_values(entry.base);
        entry.base_hash = hash_of_values(base);
        // The print is written beside the values it is made from, so a difference shows that one
        // of them was altered.
        if (print_of_values(base) != entry.base_print) {
            why = "a card line whose print is not that of its values";
            return false;
        }
    }
    // Must come after the base's hash is settled by one of the three ways above: an empty field
    // says that the card's hash equals it.
    if (fields.field[5].empty())
        entry.card_hash = entry.base_hash;
    return true;
}

void append_base(std::string& out, const SyncEntry& entry, std::uint64_t base_hash)
{
    // Nothing is added, and the line keeps its 7 fields; short_card then takes the record's hash
    // as the base's.
    if (record_stands_for_base(entry, base_hash))
        return;
    // Without the values at hand only their hash can be kept: the line of 8 fields.
    if (entry.base.empty()) {
        out.push_back('\t');
        append_hash(out, base_hash);
        return;
    }
    // next_packed_value moves `at` on to the following value, so the values must be taken in
    // order, the same order in which base_from reads them.
    std::size_t at = 0;
    std::string utf8;
    for (int field = 0; field < field_count; ++field) {
        utf8.clear();
        append_utf8_from_cp852(utf8, next_packed_value(entry.base, at));
        out.push_back('\t');
        append_escaped(out, utf8);
    }
}

}  // namespace

const char* state_word(EntryState state)
{
    // These words are what the file holds: changing one makes state_from_word refuse the lines
    // already written with it.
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

bool state_from_word(std::string_view word, EntryState& state)
{
    // Compares with state_word's own words, so reading and writing cannot drift apart. A new state
    // needs a place in this list as well as a case there. `state` is left alone when no word fits.
    for (EntryState candidate : {EntryState::agreed, EntryState::deleted_there, EntryState::uploading,
                                 EntryState::deleted_here, EntryState::card_only})
        if (word == state_word(candidate)) {
            state = candidate;
            return true;
        }
    return false;
}

bool is_card_line(std::string_view line, const StateForm& form)
{
    // Lines of the first form begin with a word, those of the later one with the position, hence a
    // digit.
    if (form.version == 1)
        return line.substr(0, 5) == "card\t";
    return !line.empty() && line[0] >= '0' && line[0] <= '9';
}

bool card_from_line(std::string_view line, const StateForm& form, SyncEntry& entry, std::string& why)
{
    LineFields fields;
    split_fields(line, fields);
    if (!is_card_line(line, form)) {
        why = "not a card line";
        return false;
    }
    // On false the entry may be filled in part, so the caller must not use it.
    if (!(form.version == 1 ? first_form_card(fields, entry, why) : short_card(fields, form, entry, why)))
        return false;
    // Every href ktk keeps is a path on the server: anything else is damage.
    if (entry.href.empty() || entry.href[0] != '/') {
        why = "a card without its href";
        return false;
    }
    return true;
}

std::string_view folder_of_href(std::string_view href)
{
    std::size_t slash = href.rfind('/');
    // The slash stays with the folder: /dav/book/a.vcf gives /dav/book/, and append_href can cut
    // there to leave a bare name. The result is a view into `href`.
    return slash == std::string_view::npos ? std::string_view() : href.substr(0, slash + 1);
}

void append_card_line(std::string& out, const SyncEntry& entry, std::string_view href_folder)
{
    // The fields must keep the order that short_card reads by number: place, href, UID, ETag hash,
    // record hash, card hash, print, then the base.
    out += std::to_string(entry.position);
    if (entry.state != EntryState::agreed) {
        out.push_back(' ');
        out += state_word(entry.state);
    }
    out.push_back('\t');
    append_href(out, entry.href, href_folder);
    out.push_back('\t');
    append_uid(out, entry.uid, entry.href);
    out.push_back('\t');
    // The same base hash decides below whether the card's hash is left out and how the base is
    // written; the reader relies on the two agreeing.
    std::uint64_t etag_hash = etag_hash_of(entry), base_hash = base_hash_of(entry);
    // A hash of 0 is written as an empty field, which reads back as 0.
    if (etag_hash != 0)
        append_hash(out, etag_hash);
    out.push_back('\t');
    append_hash(out, entry.record_hash);
    out.push_back('\t');
    // Left empty when the card is still as agreed, which saves 11 characters; short_card fills the
    // base's hash in again.
    if (entry.card_hash != base_hash)
        append_hash(out, entry.card_hash);
    out.push_back('\t');
    append_print(out, base_print_of(entry));
    append_base(out, entry, base_hash);
    // The line end add_text_to_fingerprint cuts at; with another, the line would not be counted in
    // the fingerprint.
    out += "\r\n";
}
