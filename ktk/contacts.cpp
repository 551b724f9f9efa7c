// ---- Contacts: from vCards, into stored values ------------------------------------------
#include "ktk/contacts.h"

#include <cctype>

#include "book_files/database_format.h"
#include "ktk/messages.h"
#include "ktk/text_codes.h"

namespace {

// Line ends inside a value (a note of several lines) become one blank each:
// a field is one line of the database.
std::string one_line(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\r' || c == '\n') {
            // CR LF counts as one line end: "a\r\nb" becomes "a b", while "a\n\nb" keeps two
            // blanks.
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
                ++i;
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Value and line are set together, so that store_contact can report a bad value at the property it
// came from.
void set(Contact& contact, int field, const std::string& value, std::uint64_t line)
{
    contact.values[field] = one_line(value);
    contact.lines[field] = line;
}

// A card may give fewer components than N or ADR defines; those left out read as empty.
std::string component(const std::vector<std::string>& components, std::size_t index)
{
    return index < components.size() ? components[index] : std::string();
}

// The separator appears only between two texts that both hold something, so a lone first name gets
// no trailing blank.
std::string joined(const std::string& first, const std::string& second, const char* between)
{
    if (first.empty())
        return second;
    if (second.empty())
        return first;
    return first + between + second;
}

// A telephone as text: a "tel:" address loses its scheme.
std::string telephone(const VcardProperty& property)
{
    std::string value = vcard_text(property.value);
    // The length is tested first so that the four characters can be read. Case does not matter:
    // "TEL:+420123" becomes "+420123".
    if (value.size() >= 4 && std::tolower(static_cast<unsigned char>(value[0])) == 't' &&
        std::tolower(static_cast<unsigned char>(value[1])) == 'e' &&
        std::tolower(static_cast<unsigned char>(value[2])) == 'l' && value[3] == ':')
        value.erase(0, 4);
    return value;
}

// Names are compared exactly, case included. The result points into `card` and is valid only while
// its properties stay unchanged.
const VcardProperty* first_of(const Vcard& card, const char* name)
{
    for (const VcardProperty& property : card.properties)
        if (property.name == name)
            return &property;
    return nullptr;
}

void take_names(const Vcard& card, Contact& contact)
{
    const VcardProperty* n = first_of(card, "N");
    if (n != nullptr) {
        std::vector<std::string> parts = vcard_components(n->value);
        std::string first = joined(component(parts, 1), component(parts, 2), " ");
        // An N whose surname and first names are all empty counts as absent, and FN is tried
        // instead. "Novak;Jan;Karel" gives the surname "Novak" and the first name "Jan Karel".
        if (!first.empty() || !component(parts, 0).empty()) {
            set(contact, field_surname, component(parts, 0), n->line);
            set(contact, field_first_name, first, n->line);
            return;
        }
    }
    const VcardProperty* fn = first_of(card, "FN");
    if (fn == nullptr)
        return;
    std::string full = vcard_text(fn->value);
    // "Jan Karel Novak" splits into "Jan Karel" and "Novak". A name without a blank goes whole
    // into the surname.
    std::size_t blank = full.rfind(' ');
    if (blank == std::string::npos) {
        set(contact, field_surname, full, fn->line);
    } else {
        set(contact, field_first_name, full.substr(0, blank), fn->line);
        set(contact, field_surname, full.substr(blank + 1), fn->line);
    }
}

void take_address(const Vcard& card, Contact& contact)
{
    const VcardProperty* chosen = nullptr;
    for (const VcardProperty& property : card.properties) {
        if (property.name != "ADR")
            continue;
        // The first ADR is only a fallback: the search goes on until a home address replaces it.
        if (chosen == nullptr)
            chosen = &property;
        if (has_type(property, "home")) {
            chosen = &property;
            break;
        }
    }
    if (chosen == nullptr)
        return;
    // ADR components run: post office box, extended address, street, town, region, postal code,
    // country. The box (0) and the region (4) are not stored. The extended address follows the
    // street, as in "Main 5, Flat 2".
    std::vector<std::string> parts = vcard_components(chosen->value);
    set(contact, field_street, joined(component(parts, 2), component(parts, 1), ", "), chosen->line);
    set(contact, field_town, component(parts, 3), chosen->line);
    set(contact, field_postal_code, component(parts, 5), chosen->line);
    set(contact, field_country, component(parts, 6), chosen->line);
}

void take_telephones(const Vcard& card, Contact& contact)
{
    const VcardProperty* home = nullptr;
    const VcardProperty* other = nullptr;
    const VcardProperty* work = nullptr;
    for (const VcardProperty& property : card.properties) {
        if (property.name != "TEL")
            continue;
        // The order of the tests matters: a number typed both home and work fills home first, and
        // becomes the work number only if home is already taken.
        if (home == nullptr && has_type(property, "home"))
            home = &property;
        else if (work == nullptr && has_type(property, "work"))
            work = &property;
        else if (other == nullptr && !has_type(property, "work"))
            other = &property;
    }
    // An untyped or mobile number stands in only when no TEL is marked home. A number for work
    // never does, so a card with just a work number leaves the home field empty.
    if (home == nullptr)
        home = other;
    if (home != nullptr)
        set(contact, field_home_telephone, telephone(*home), home->line);
    if (work != nullptr)
        set(contact, field_work_telephone, telephone(*work), work->line);
}

void take_text(const Vcard& card, Contact& contact, int field, std::initializer_list<const char*> names)
{
    // The names are in order of preference. The first property present wins even when its value is
    // empty; the later ones are then not looked at.
    for (const char* name : names) {
        const VcardProperty* property = first_of(card, name);
        if (property != nullptr) {
            // ORG is structured: the organisation, then its units.
            std::string value = std::string(name) == "ORG" ? vcard_components(property->value)[0]
                                                           : vcard_text(property->value);
            set(contact, field, value, property->line);
            return;
        }
    }
}

}  // namespace

Contact contact_from_vcard(const Vcard& card)
{
    Contact contact;
    contact.line = card.begin_line;
    // Fields the card does not fill keep its first line. This must come before the take_ calls,
    // which overwrite the line of each field they set.
    contact.lines.fill(card.begin_line);
    take_names(card, contact);
    take_address(card, contact);
    take_telephones(card, contact);
    take_text(card, contact, field_employment, {"TITLE", "ROLE", "ORG"});
    take_text(card, contact, field_birth_number, {"X-BIRTH-NUMBER"});
    take_text(card, contact, field_notes, {"NOTE"});
    return contact;
}

bool store_contact(const Contact& contact, const std::string& shown, std::array<std::string, field_count>& stored)
{
    // Stops at the first field that fails, leaving `stored` partly filled, so it may be used only
    // after true.
    for (int field = 0; field < field_count; ++field) {
        char32_t missing = 0;
        if (!cp852_from_utf8(contact.values[field], stored[field], missing)) {
            report_error_at(shown, contact.lines[field], field_name(field),
                            missing == 0xFFFD ? std::string("the value is not UTF-8")
                                              : describe_character(missing) + " is not in code page 852");
            return false;
        }
        // Measured after the conversion, where each character is one byte: "č" takes two bytes in
        // UTF-8 but counts once here. 126 characters pass, 127 do not. The message spells the
        // limit out, so it has to change together with longest_stored_value.
        if (stored[field].size() > longest_stored_value) {
            report_error_at(shown, contact.lines[field], field_name(field),
                            std::to_string(stored[field].size()) +
                                " characters; the address book takes at most 126");
            return false;
        }
        // A line that begins with "-" closes a record for search, and a
        // control character is nothing search can be given to find.
        if (!stored[field].empty() && stored[field][0] == '-') {
            report_error_at(shown, contact.lines[field], field_name(field),
                            "the value begins with \"-\", so the address book would take it for a separator line");
            return false;
        }
        for (char c : stored[field]) {
            // Without the cast, code page 852 letters from 0x80 up would be negative where char is
            // signed, and would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                report_error_at(shown, contact.lines[field], field_name(field),
                                "the value holds the control character " +
                                    describe_character(static_cast<unsigned char>(c)) +
                                    ", which the address book cannot show or find");
                return false;
            }
        }
        // Comes last and works on the converted bytes, not on the UTF-8 text.
        upper_case_stored(stored[field]);
    }
    return true;
}
