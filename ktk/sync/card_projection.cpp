// ---- A server's card as a record, and a record as a new card ---------------------------------
#include "ktk/sync/card_projection.h"

#include <cctype>

#include "book_files/database_format.h"
#include "ktk/formats/contacts.h"
#include "ktk/formats/vcard_reader.h"
#include "ktk/formats/vcard_writer.h"
#include "platform/codepage/charsets.h"

namespace {

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool is_group(const Vcard& card)
{
    for (const VcardProperty& property : card.properties)
        if ((property.name == "KIND" || property.name == "X-ADDRESSBOOKSERVER-KIND") &&
            lower(vcard_text(property.value)) == "group")
            return true;
    return false;
}

// The values as near as code page 852 comes, when they cannot be stored as they are.
void approximate_values(const Contact& contact, StoredRecord& values)
{
    for (int field = 0; field < field_count; ++field) {
        convert_charset(contact.values[field], "UTF-8", "CP852", true, values[field]);
        upper_case_stored(values[field]);
    }
}

}  // namespace

bool project_card(const std::string& text, CardProjection& projection, std::string& why)
{
    projection = CardProjection{};
    VcardReader reader;
    open_input_text(reader.input, text, "card");
    Vcard card;
    VcardRead read = read_vcard(reader, card);
    if (read != VcardRead::card) {
        why = read == VcardRead::end ? "holds no vCard"
                                     : "line " + std::to_string(reader.error_line) + ": " + reader.error;
        return false;
    }
    for (const VcardProperty& property : card.properties)
        if (property.name == "UID" && projection.uid.empty())
            projection.uid = vcard_text(property.value);
    projection.is_group = is_group(card);
    Contact contact = contact_from_vcard(card);
    int field = 0;
    std::string reason;
    if (!stored_values(contact, projection.values, field, reason)) {
        projection.problem = "field \"" + std::string(field_name(field)) + "\": " + reason;
        approximate_values(contact, projection.values);
    }
    return true;
}

std::string new_card_text(const StoredRecord& values, const std::string& uid)
{
    VcardForm form;
    form.uid = uid;
    std::string card;
    append_vcard(card, values, form);
    return card;
}
