// ---- A server's card as a record, and a record as a new card ---------------------------------
#include "ktk/sync/card_projection.h"

#include <cctype>

#include "book_files/database_format.h"
#include "ktk/formats/contacts.h"
#include "ktk/formats/vcard_reader.h"
#include "ktk/formats/vcard_writer.h"
#include "ktk/import/import_summary.h"
#include "ktk/import/value_fitting.h"
#include "ktk/text/messages.h"
#include "ktk/text/text_codes.h"

namespace {

std::string lower(std::string text)
{
    // The cast matters for UTF-8: a byte above 127 could reach tolower as a negative number, which
    // it does not take.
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

// What the card holds that no field takes, as import's summary counts it ("EMAIL ×2").
std::string left_out_text(const Contact& contact)
{
    ImportSummary counted;
    count_not_stored(counted, contact.rest);
    std::string text;
    for (const ImportSummary::NotStored& left : counted.not_stored)
        text += (text.empty() ? "" : ", ") + left.name + " \u00d7" + std::to_string(left.count);
    return text;
}

// The name the card shows itself by: FN, else N, else its first e-mail address.
std::string name_of(const Vcard& card)
{
    // The wanted names are the outer loop, so a filled FN wins even where N stands before it in
    // the card. A property with nothing but empty parts is passed over for the next.
    for (const char* wanted : {"FN", "N", "EMAIL"})
        for (const VcardProperty& property : card.properties) {
            if (property.name != wanted)
                continue;
            std::string name;
            // Parts are joined in the card's own order: an N of "Novák;Ján;;;" gives "Novák Ján".
            for (const std::string& part : vcard_components(property.value))
                if (!part.empty())
                    name += (name.empty() ? "" : " ") + one_line(part);
            if (!name.empty())
                return name;
        }
    return {};
}

}  // namespace

// True says only that the card could be read; whether a record can hold it is told by
// holds_nothing and problem. The projection is cleared first, so after a failure it carries
// nothing over from an earlier card.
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
    projection.name = name_of(card);
    Contact contact = contact_from_vcard(card);
    bool held = false, kept = false;
    for (int field = 0; field < field_count; ++field) {
        const std::string& value = contact.values[field];
        std::string fitted;
        // The call stores the field's value in any case; its answer only decides whether the
        // change is noted.
        if (fit_value(value, longest_stored_value, projection.values[field], fitted))
            projection.fitted.push_back({field, value, fitted});
        // held is about the card's values and kept about what came out of the fitting; the two
        // together tell a card without fields from one whose values were all lost.
        held = held || !value.empty();
        kept = kept || !projection.values[field].empty();
    }
    if (!held) {
        projection.holds_nothing = true;
        projection.left_out = left_out_text(contact);
    } else if (!kept) {
        // front() needs an entry: some value was held and came out empty, which fit_value must
        // have reported as a change.
        const FittedValue& first = projection.fitted.front();
        projection.problem = "none of its values keeps a character that code page 852 has (field \"" +
                             std::string(field_name(first.field)) + "\": " + quoted_input(first.before) + ")";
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

// The two records must be separate objects, since each value is compared with its fitted form
// after that has been written.
bool fit_record(const StoredRecord& record, StoredRecord& fitted_values, std::vector<FittedValue>* fitted)
{
    bool changed = false;
    for (int field = 0; field < field_count; ++field) {
        const std::string& value = record[field];
        if (is_fitted_already(value)) {
            fitted_values[field] = value;
            continue;
        }
        // fit_value is given UTF-8, as for a card's values, so the stored bytes are converted
        // first.
        std::string before = utf8_from_cp852(value), after;
        // fit_value has to stand first in the condition: it fills fitted_values, also when the
        // caller passed no list.
        if (fit_value(before, longest_stored_value, fitted_values[field], after) && fitted != nullptr)
            fitted->push_back({field, before, after});
        // Judged by the stored bytes and not by fit_value's answer, so a value that differs counts
        // even where no change was listed.
        changed = changed || fitted_values[field] != value;
    }
    return changed;
}
