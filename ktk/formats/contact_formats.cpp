// ---- The table of formats ----------------------------------------------------------------
#include "ktk/formats/contact_formats.h"

#include "ktk/formats/contact_files.h"
#include "ktk/formats/csv_writer.h"
#include "ktk/formats/json_writer.h"
#include "ktk/formats/vcard_writer.h"

namespace {

// Joins format names to the functions that write and read them, so that a caller finds a row by
// name and calls through its pointers. The small writers here fit differing append functions to
// one signature, ignoring the arguments they have no use for. Reading goes through
// for_each_contact, which turns a contact into its stored form before passing it on.
void write_vcard(std::string& out, const ExportedRecord& exported, bool)
{
    const FramedRecord& record = exported.record;
    VcardForm form;
    form.version = exported.vcard_version;
    form.uid = exported.uid;
    // Only a record without name and employment is shown by its number.
    const auto& fields = record.fields;
    // The record's own number is preferred; where it is not known, its position serves, so the
    // fifth record is then "Zaznam 5".
    if (fields[field_first_name].empty() && fields[field_surname].empty() && fields[field_employment].empty())
        form.fallback_name = "Zaznam " + std::to_string(record.number_known ? static_cast<long>(record.number)
                                                                            : static_cast<long>(exported.position));
    append_vcard(out, record.fields, form);
}

void write_csv(std::string& out, const ExportedRecord& exported, bool)
{
    append_csv_record(out, exported.record.fields);
}

void write_json(std::string& out, const ExportedRecord& exported, bool first)
{
    append_json_record(out, exported.record, first);
}

}  // namespace

const std::vector<ContactFormat>& contact_formats()
{
    // Built at the first call and kept until the program ends, so pointers to its rows stay valid.
    // The values are positional and must follow the order of ContactFormat's fields. vcard and
    // vdir share a writer and differ in one_file_per_record.
    static const std::vector<ContactFormat> formats = {
        {"vcard", "vCards in one file (written as 4.0, or 3.0 with --vcard-version; read: 2.1, 3.0, 4.0)", nullptr,
         write_vcard, nullptr, false, true, read_vcard_contacts},
        {"vdir", "a folder of vCards, one UID.vcf per contact, as khard and vdirsyncer read it", nullptr, write_vcard,
         nullptr, true, true, nullptr},
        {"csv",
         "CSV: written with a header of the 11 field names; read as spreadsheets, Google, Outlook and "
         "Thunderbird write it",
         append_csv_header, write_csv, nullptr, false, false, read_csv_contacts},
        {"json", "a JSON array of objects keyed by the field names", append_json_start, write_json, append_json_end,
         false, false, nullptr},
    };
    return formats;
}

const ContactFormat* find_contact_format(std::string_view name)
{
    // The comparison is exact: "CSV" does not find "csv".
    for (const ContactFormat& format : contact_formats())
        if (name == format.name)
            return &format;
    return nullptr;
}

std::vector<std::string> contact_format_names(bool written)
{
    std::vector<std::string> names;
    // With `written` this gives all four names, without it vcard and csv, the rows that have a
    // reader.
    for (const ContactFormat& format : contact_formats())
        if (written ? format.record != nullptr : format.read != nullptr)
            names.emplace_back(format.name);
    return names;
}

bool for_each_contact(const std::string& format, const std::string& path, const std::string& shown,
                      const std::function<bool(const StoredRecord&)>& take)
{
    const ContactFormat* found = find_contact_format(format);
    // vdir and json are found but have no reader, so they end here as an unknown name does.
    if (found == nullptr || found->read == nullptr)
        return false;
    return found->read({path, shown, ""}, [&](Contact& contact) {
        StoredRecord stored;
        // `take` sees a record only once all its values could be stored; a false from either side
        // ends the reading of the file.
        return store_contact(contact, shown, stored) && take(stored);
    });
}
