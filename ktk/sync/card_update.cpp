// ---- A server's card brought to a record's values, all else kept -----------------------------
#include "ktk/sync/card_update.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "ktk/formats/contacts.h"
#include "ktk/formats/vcard_reader.h"
#include "ktk/formats/vcard_writer.h"
#include "ktk/sync/card_lines.h"
#include "ktk/sync/card_projection.h"
#include "ktk/text/accent_folding.h"
#include "ktk/text/joined_text.h"
#include "ktk/text/text_codes.h"

namespace {

// A text value in UTF-8 with the characters that vCard escapes escaped.
std::string escaped(const std::string& utf8)
{
    std::string out;
    for (char c : utf8) {
        if (c == '\\' || c == ',' || c == ';')
            out.push_back('\\');
        if (c == '\n')
            out += "\\n";
        else
            out.push_back(c);
    }
    return out;
}

std::string components_text(const std::vector<std::string>& components)
{
    std::string out;
    for (std::size_t i = 0; i < components.size(); ++i)
        out += (i > 0 ? ";" : "") + escaped(components[i]);
    return out;
}

// The group, name and parameters of a content line, as the text before its
// value: what stays when only the value is rewritten. ENCODING, CHARSET and
// VALUE (and 2.1's bare QUOTED-PRINTABLE and BASE64) go, since the new value
// is plain UTF-8 text.
std::string kept_prefix(const std::string& line)
{
    std::vector<std::string> parts;
    std::string part;
    bool quoted = false;
    std::size_t at = 0;
    for (; at < line.size(); ++at) {
        char c = line[at];
        if (c == '"')
            quoted = !quoted;
        if (!quoted && (c == ';' || c == ':')) {
            parts.push_back(part);
            part.clear();
            if (c == ':')
                break;
            continue;
        }
        part.push_back(c);
    }
    std::string prefix;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string upper;
        for (char c : parts[i].substr(0, parts[i].find('=')))
            upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        if (i > 0 && (upper == "ENCODING" || upper == "CHARSET" || upper == "VALUE" || upper == "QUOTED-PRINTABLE" ||
                      upper == "BASE64"))
            continue;
        prefix += (i > 0 ? ";" : "") + parts[i];
    }
    return prefix;
}

const VcardProperty* property_at(const Card& card, std::uint64_t line, std::initializer_list<const char*> names)
{
    for (const VcardProperty& property : card.vcard.properties)
        if (property.line == line)
            for (const char* name : names)
                if (property.name == name)
                    return &property;
    return nullptr;
}

const VcardProperty* first_named(const Card& card, const char* name)
{
    for (const VcardProperty& property : card.vcard.properties)
        if (property.name == name)
            return &property;
    return nullptr;
}

struct Edits {
    std::map<std::uint64_t, std::string> replaced;  // by first line; empty text removes the property
    std::vector<std::string> added;                 // content lines, before END
};

void set_value(Edits& edits, const Card& card, const VcardProperty* property, const char* added_prefix,
               const std::string& value, bool remove_when_empty)
{
    if (property != nullptr) {
        std::string line = value.empty() && remove_when_empty
                               ? std::string()
                               : kept_prefix(unfolded(card, property->line)) + ":" + value;
        edits.replaced[property->line] = line;
    } else if (!value.empty()) {
        edits.added.push_back(std::string(added_prefix) + ":" + value);
    }
}

// A value as it goes to the server: UTF-8, its letters in capitals (the
// record stores only a to z upper-cased).
std::string wanted_text(const StoredRecord& wanted, int field)
{
    return utf8_from_cp852(capitals_from_cp852(wanted[field]));
}

// Whether the record wants another value in `field` than the card holds,
// the case of letters aside (the card's "Ján" is the stored "JáN").
bool differs(const StoredRecord& wanted, const StoredRecord& now, int field)
{
    return !same_but_case(wanted[field], now[field]);
}

bool changed(const StoredRecord& wanted, const StoredRecord& now, std::initializer_list<int> fields)
{
    for (int field : fields)
        if (differs(wanted, now, field))
            return true;
    return false;
}

// N and FN for the names wanted. A name the record did not change keeps the
// card's own spelling (its case, further names, what code page 852 lacks)
// where the card's names were read from N.
void edit_names(Edits& edits, const Card& card, const Contact& contact, const StoredRecord& now,
                const StoredRecord& wanted)
{
    const VcardProperty* n = property_at(card, contact.lines[field_surname], {"N"});
    if (n == nullptr)
        n = property_at(card, contact.lines[field_first_name], {"N"});
    bool read_from_n = n != nullptr;
    if (n == nullptr)
        n = first_named(card, "N");
    std::vector<std::string> components = n != nullptr ? vcard_components(n->value) : std::vector<std::string>{};
    components.resize(std::max<std::size_t>(components.size(), 5));
    if (!read_from_n || differs(wanted, now, field_surname))
        components[0] = wanted_text(wanted, field_surname);
    if (!read_from_n || differs(wanted, now, field_first_name)) {
        components[1] = wanted_text(wanted, field_first_name);
        components[2].clear();  // further names belong to the first name in the record
    }
    set_value(edits, card, n, "N", components_text(components), false);
    std::string full = joined(joined(components[1], components[2], " "), components[0], " ");
    set_value(edits, card, first_named(card, "FN"), "FN", escaped(full), false);
}

// The chosen ADR for the address wanted; a part the record did not change
// keeps the card's own spelling.
void edit_address(Edits& edits, const Card& card, const Contact& contact, const StoredRecord& now,
                  const StoredRecord& wanted)
{
    const VcardProperty* adr = property_at(card, contact.lines[field_street], {"ADR"});
    std::vector<std::string> components = adr != nullptr ? vcard_components(adr->value) : std::vector<std::string>{};
    components.resize(std::max<std::size_t>(components.size(), 7));
    auto set_part = [&](std::size_t part, int field) {
        if (adr == nullptr || differs(wanted, now, field))
            components[part] = wanted_text(wanted, field);
    };
    if (adr == nullptr || differs(wanted, now, field_street))
        components[1].clear();  // the extended address is part of the street in the record
    set_part(2, field_street);
    set_part(3, field_town);
    set_part(5, field_postal_code);
    set_part(6, field_country);
    bool empty = wanted[field_street].empty() && wanted[field_town].empty() && wanted[field_postal_code].empty() &&
                 wanted[field_country].empty();
    if (adr != nullptr || !empty)
        set_value(edits, card, adr, "ADR;TYPE=home", components_text(components), false);
}

Edits edits_for(const Card& card, const StoredRecord& now, const StoredRecord& wanted, bool remove_empty)
{
    Contact contact = contact_from_vcard(card.vcard);
    Edits edits;
    if (changed(wanted, now, {field_first_name, field_surname}))
        edit_names(edits, card, contact, now, wanted);
    if (changed(wanted, now, {field_street, field_town, field_postal_code, field_country}))
        edit_address(edits, card, contact, now, wanted);
    if (changed(wanted, now, {field_home_telephone}))
        set_value(edits, card, property_at(card, contact.lines[field_home_telephone], {"TEL"}), "TEL;TYPE=home",
                  escaped(wanted_text(wanted, field_home_telephone)), remove_empty);
    if (changed(wanted, now, {field_work_telephone}))
        set_value(edits, card, property_at(card, contact.lines[field_work_telephone], {"TEL"}), "TEL;TYPE=work",
                  escaped(wanted_text(wanted, field_work_telephone)), remove_empty);
    if (changed(wanted, now, {field_employment})) {
        // A TITLE in front of ORG keeps the organisation and is read first.
        const VcardProperty* title = property_at(card, contact.lines[field_employment], {"TITLE", "ROLE"});
        std::string value = escaped(wanted_text(wanted, field_employment));
        if (title == nullptr && property_at(card, contact.lines[field_employment], {"ORG"}) != nullptr)
            edits.added.push_back("TITLE:" + value);
        else
            set_value(edits, card, title, "TITLE", value, false);
    }
    if (changed(wanted, now, {field_notes}))
        set_value(edits, card, property_at(card, contact.lines[field_notes], {"NOTE"}), "NOTE",
                  escaped(wanted_text(wanted, field_notes)), remove_empty);
    if (changed(wanted, now, {field_birth_number}))
        set_value(edits, card, property_at(card, contact.lines[field_birth_number], {"X-BIRTH-NUMBER"}),
                  "X-BIRTH-NUMBER", escaped(wanted_text(wanted, field_birth_number)), remove_empty);
    return edits;
}

std::string written(const Card& card, const Edits& edits)
{
    std::string out;
    std::uint64_t line = card.vcard.begin_line;
    while (line < card.vcard.end_line) {
        auto edit = edits.replaced.find(line);
        if (edit != edits.replaced.end()) {
            if (!edit->second.empty())
                append_vcard_line(out, edit->second);
            line = next_start(card, line);
            continue;
        }
        out += card.lines[line - 1] + "\r\n";
        ++line;
    }
    for (const std::string& added : edits.added)
        append_vcard_line(out, added);
    return out + card.lines[card.vcard.end_line - 1] + "\r\n";
}

}  // namespace

bool updated_card_text(const std::string& text, const StoredRecord& wanted, std::string& updated, std::string& why)
{
    Card card;
    if (!read_card_lines(text, card, why))
        return false;

    CardProjection now;
    project_card(text, now, why);
    // Removing an emptied property is tidier, but may bring another of its
    // kind to the fore; then it stays with an empty value.
    for (bool remove_empty : {true, false}) {
        updated = written(card, edits_for(card, now.values, wanted, remove_empty));
        CardProjection after;
        if (project_card(updated, after, why) && same_but_case(after.values, wanted))
            return true;
    }
    why = "the server's card cannot be changed to match the record without changing what ktk does not show";
    return false;
}
