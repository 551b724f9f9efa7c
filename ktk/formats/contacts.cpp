// ---- Contacts: from vCards, into stored values ------------------------------------------
#include "ktk/formats/contacts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include "book_files/database_format.h"
#include "ktk/formats/contact_ranks.h"
#include "ktk/text/accent_folding.h"
#include "ktk/text/joined_text.h"
#include "ktk/text/messages.h"
#include "ktk/text/text_codes.h"

namespace {

// Properties that keep a file in order and hold nothing of the person's.
constexpr const char* housekeeping[] = {"PRODID",  "REV",        "UID",          "X-ABUID", "X-ABLABEL",
                                        "X-ABADR", "X-ABSHOWAS", "CLIENTPIDMAP", "KIND",    "SORT-STRING",
                                        "SOURCE",  "NAME",       "MAILER"};
// Properties whose value is left out as it is read, but that are named all
// the same: a picture is something of the person's.
constexpr const char* binary[] = {"PHOTO", "LOGO", "SOUND", "KEY"};

// The types that tell which field a telephone belongs in, in the order a
// summary names them.
constexpr const char* telephone_types[] = {"FAX", "PAGER", "CELL", "HOME", "WORK"};

// Apple's labels (X-ABLabel in the same item group) and the type each stands for.
struct LabelType {
    const char* label;  // folded: lower case, no accents
    const char* type;
};
constexpr LabelType label_types[] = {
    {"mobile", "CELL"},  {"iphone", "CELL"}, {"cell", "CELL"},        {"mobil", "CELL"},  {"mobilny", "CELL"},
    {"mobilni", "CELL"}, {"home", "HOME"},   {"domov", "HOME"},       {"domaci", "HOME"}, {"work", "WORK"},
    {"praca", "WORK"},   {"prace", "WORK"},  {"zamestnanie", "WORK"}, {"fax", "FAX"},     {"home fax", "FAX"},
    {"work fax", "FAX"}, {"pager", "PAGER"},
};

// The names a contact is read by, each property's looked up once: a card is
// searched for a name a dozen times.
constexpr const char* read_names[] = {"N",   "FN",   "ADR",  "TEL",   "TITLE",         "ROLE",
                                      "ORG", "BDAY", "NOTE", "EMAIL", "X-BIRTH-NUMBER"};
constexpr int other_name = -1;
constexpr int housekeeping_name = static_cast<int>(std::size(read_names));
constexpr int binary_name = housekeeping_name + 1;

// The place of `name` among read_names, or housekeeping_name, binary_name
// or other_name.
int name_index(std::string_view name)
{
    // Held with their lengths, which tell most names apart before a byte is
    // compared.
    static const std::vector<std::pair<std::string_view, int>> known = [] {
        std::vector<std::pair<std::string_view, int>> made;
        for (std::size_t i = 0; i < std::size(read_names); ++i)
            made.emplace_back(read_names[i], static_cast<int>(i));
        for (const char* kept : housekeeping)
            made.emplace_back(kept, housekeeping_name);
        for (const char* left_out : binary)
            made.emplace_back(left_out, binary_name);
        return made;
    }();
    for (const auto& [known_name, index] : known)
        if (known_name == name)
            return index;
    return other_name;
}

struct CardReading {
    const Vcard& card;
    Contact& contact;
    std::vector<bool> used;
    std::vector<std::string> reasons;
    std::vector<int> names;  // name_index of each property
};

// True when property `i` is named `name`, whose name_index is `index`.
bool is_named(const CardReading& reading, std::size_t i, int index, const char* name)
{
    return index == other_name ? reading.card.properties[i].name == name : reading.names[i] == index;
}

void set(CardReading& reading, int field, const std::string& value, std::size_t index)
{
    reading.contact.values[field] = one_line(value);
    reading.contact.lines[field] = reading.card.properties[index].line;
    reading.used[index] = true;
}

std::string component(const std::vector<std::string>& components, std::size_t index)
{
    return index < components.size() ? components[index] : std::string();
}

// The type an Apple label gives the properties of its group, or empty.
std::string label_type(const Vcard& card, const VcardProperty& property)
{
    if (property.group.empty())
        return {};
    for (const VcardProperty& other : card.properties) {
        if (other.name != "X-ABLABEL" || other.group != property.group)
            continue;
        std::string label = vcard_text(other.value);
        if (label.size() > 8 && label.compare(0, 4, "_$!<") == 0 && label.compare(label.size() - 4, 4, ">!$_") == 0)
            label = label.substr(4, label.size() - 8);
        std::string folded;
        if (!folded_from_utf8(label, folded))
            return {};
        for (const LabelType& known : label_types)
            if (folded == known.label)
                return known.type;
        return {};
    }
    return {};
}

bool is_of_type(const Vcard& card, const VcardProperty& property, const char* type)
{
    return has_type(property, type) || label_type(card, property) == type;
}

// "TEL;CELL", "ADR;WORK", or the name alone.
std::string summary_name(const Vcard& card, const VcardProperty& property)
{
    if (property.name != "TEL" && property.name != "ADR")
        return property.name;
    for (const char* type : telephone_types)
        if (is_of_type(card, property, type))
            return property.name + ";" + type;
    return property.name;
}

// A telephone as text: a "tel:" address loses its scheme.
std::string telephone(const VcardProperty& property)
{
    std::string value = vcard_text(property.value);
    if (value.size() >= 4 && std::tolower(static_cast<unsigned char>(value[0])) == 't' &&
        std::tolower(static_cast<unsigned char>(value[1])) == 'e' &&
        std::tolower(static_cast<unsigned char>(value[2])) == 'l' && value[3] == ':')
        value.erase(0, 4);
    return value;
}

// The first property named `name` for which `wanted` holds; -1 when none.
template <typename Wanted> int first_index(const CardReading& reading, const char* name, Wanted wanted)
{
    int index = name_index(name);
    const std::vector<VcardProperty>& properties = reading.card.properties;
    for (std::size_t i = 0; i < properties.size(); ++i)
        if (is_named(reading, i, index, name) && wanted(properties[i]))
            return static_cast<int>(i);
    return -1;
}

int first_index(const CardReading& reading, const char* name)
{
    return first_index(reading, name, [](const VcardProperty&) { return true; });
}

// Marks every other property named `name` as left for want of room in
// `field`, which holds the property at `taken`.
void others_left(CardReading& reading, const char* name, int field, int taken)
{
    if (taken < 0)
        return;
    // The reason is put into words only for a card that has another such
    // property.
    std::string reason;
    int index = name_index(name);
    for (std::size_t i = 0; i < reading.card.properties.size(); ++i) {
        if (reading.used[i] || !is_named(reading, i, index, name) || !reading.reasons[i].empty())
            continue;
        if (reason.empty())
            reason =
                std::string(field_name(field)) + " held " + summary_name(reading.card, reading.card.properties[taken]);
        reading.reasons[i] = reason;
    }
}

void take_names(CardReading& reading)
{
    const Vcard& card = reading.card;
    int n = first_index(reading, "N");
    int fn = first_index(reading, "FN");
    if (n >= 0) {
        std::vector<std::string> parts = vcard_components(card.properties[n].value);
        std::string first = joined(component(parts, 1), component(parts, 2), " ");
        if (!first.empty() || !component(parts, 0).empty()) {
            set(reading, field_surname, component(parts, 0), n);
            set(reading, field_first_name, first, n);
            if (fn >= 0)
                reading.used[fn] = true;  // the same name, written whole
            return;
        }
        // An empty N says that the card has no person's name: its FN is
        // what it is shown by (a firm's name, or "Zaznam 5" of an export).
        reading.used[n] = true;
        if (fn >= 0)
            reading.used[fn] = true;
        return;
    }
    if (fn < 0)
        return;
    std::string full = vcard_text(card.properties[fn].value);
    // A card of an e-mail address alone shows it as its name: no person's name.
    int email = name_index("EMAIL");
    for (std::size_t i = 0; i < card.properties.size(); ++i) {
        if (is_named(reading, i, email, "EMAIL") && vcard_text(card.properties[i].value) == full) {
            reading.used[fn] = true;
            return;
        }
    }
    std::size_t blank = full.rfind(' ');
    if (blank == std::string::npos) {
        set(reading, field_surname, full, fn);
    } else {
        set(reading, field_first_name, full.substr(0, blank), fn);
        set(reading, field_surname, full.substr(blank + 1), fn);
    }
}

void take_address(CardReading& reading)
{
    const Vcard& card = reading.card;
    int chosen = first_index(reading, "ADR", [&](const VcardProperty& p) { return is_of_type(card, p, "HOME"); });
    if (chosen < 0)
        chosen = first_index(reading, "ADR");
    if (chosen < 0)
        return;
    std::vector<std::string> parts = vcard_components(card.properties[chosen].value);
    set(reading, field_street, joined(component(parts, 2), component(parts, 1), ", "), chosen);
    set(reading, field_town, component(parts, 3), chosen);
    set(reading, field_postal_code, component(parts, 5), chosen);
    set(reading, field_country, component(parts, 6), chosen);
    others_left(reading, "ADR", field_street, chosen);
}

// Telefon domov and Telefon do zamestnania: of the telephones a field takes,
// the first of the lowest rank (contact_ranks.h); the others are left for
// want of room in it.
void take_telephones(CardReading& reading)
{
    const Vcard& card = reading.card;
    std::vector<const TelephoneKind*> kinds(card.properties.size(), nullptr);
    std::array<int, field_count> chosen;
    chosen.fill(-1);
    int tel = name_index("TEL");
    for (std::size_t i = 0; i < card.properties.size(); ++i) {
        const VcardProperty& p = card.properties[i];
        if (reading.names[i] != tel)
            continue;
        kinds[i] = &telephone_kind([&](const char* type) { return is_of_type(card, p, type); });
        if (kinds[i]->field == no_field)
            continue;
        int& best = chosen[kinds[i]->field];
        if (best < 0 || kinds[i]->rank < kinds[best]->rank)
            best = static_cast<int>(i);
    }
    std::array<std::string, field_count> reasons;
    for (int field : {field_home_telephone, field_work_telephone}) {
        int taken = chosen[field];
        if (taken < 0)
            continue;
        set(reading, field, telephone(card.properties[taken]), taken);
        reasons[field] = std::string(field_name(field)) + " held " + summary_name(card, card.properties[taken]);
    }
    for (std::size_t i = 0; i < card.properties.size(); ++i)
        if (kinds[i] != nullptr && kinds[i]->field != no_field && !reading.used[i])
            reading.reasons[i] = reasons[kinds[i]->field];
}

void take_text(CardReading& reading, int field, std::initializer_list<const char*> names)
{
    const Vcard& card = reading.card;
    int taken = -1;
    const char* taken_name = nullptr;
    for (const char* name : names) {
        taken = first_index(reading, name);
        if (taken >= 0) {
            taken_name = name;
            break;
        }
    }
    if (taken < 0)
        return;
    const VcardProperty& property = card.properties[taken];
    // ORG is structured: the organisation, then its units.
    std::string value =
        std::string(taken_name) == "ORG" ? vcard_components(property.value)[0] : vcard_text(property.value);
    set(reading, field, value, taken);
    for (const char* name : names)
        others_left(reading, name, field, taken);
}

// A value as a note shows it: the components of a structured one joined.
std::string readable_value(const VcardProperty& property)
{
    if (property.name != "ADR" && property.name != "N" && property.name != "ORG")
        return one_line(property.name == "TEL" ? telephone(property) : vcard_text(property.value));
    std::string out;
    for (const std::string& part : vcard_components(property.value))
        if (!part.empty())
            out = joined(out, one_line(part), ", ");
    return out;
}

}  // namespace

std::string one_line(const std::string& value)
{
    if (std::none_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }))
        return value;
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
                ++i;
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

Contact contact_from_vcard(const Vcard& card)
{
    Contact contact;
    contact.line = card.begin_line;
    contact.lines.fill(card.begin_line);
    CardReading reading{card,
                        contact,
                        std::vector<bool>(card.properties.size(), false),
                        std::vector<std::string>(card.properties.size()),
                        {}};
    reading.names.reserve(card.properties.size());
    for (const VcardProperty& property : card.properties)
        reading.names.push_back(name_index(property.name));
    take_names(reading);
    take_address(reading);
    take_telephones(reading);
    take_text(reading, field_employment, {"TITLE", "ROLE", "ORG"});
    take_text(reading, field_birth_number, {"X-BIRTH-NUMBER"});
    // The birthday that an export derives from the birth number.
    int bday = first_index(reading, "BDAY");
    if (bday >= 0 && !contact.values[field_birth_number].empty())
        reading.used[bday] = true;
    take_text(reading, field_notes, {"NOTE"});
    for (std::size_t i = 0; i < card.properties.size(); ++i) {
        const VcardProperty& property = card.properties[i];
        if (reading.used[i] || reading.names[i] == housekeeping_name)
            continue;
        bool is_binary = reading.names[i] == binary_name;
        std::string value = is_binary ? std::string() : readable_value(property);
        if (value.find_first_not_of(' ') == std::string::npos && !is_binary)
            continue;  // nothing is lost with an empty value
        contact.rest.push_back({summary_name(card, property), reading.reasons[i], value, property.name == "EMAIL"});
    }
    return contact;
}

bool stored_values(const Contact& contact, StoredRecord& stored, int& field, std::string& why)
{
    for (field = 0; field < field_count; ++field) {
        why = stored_value(contact.values[field], stored[field]);
        if (!why.empty())
            return false;
    }
    return true;
}

bool store_contact(const Contact& contact, const std::string& shown, StoredRecord& stored)
{
    int field = 0;
    std::string why;
    if (stored_values(contact, stored, field, why))
        return true;
    report_error_at(shown, contact.lines[field], field_name(field), why);
    return false;
}
