// ---- UIDs of records --------------------------------------------------------------------
#include "ktk/record_identity.h"

#include <cctype>
#include <charconv>
#include <functional>
#include <string_view>

#include <uuid/uuid.h>

namespace {

// The namespace of the address book's records: a UUID of their own, so that
// their UUIDs meet no other program's.
constexpr unsigned char records_namespace[16] = {0x5b, 0x1d, 0x5e, 0x0c, 0x8f, 0x3a, 0x4e, 0x61,
                                                 0x9a, 0x27, 0x4b, 0x2e, 0x61, 0x0d, 0x85, 0x2f};

// The values with their lengths, so that no two records give the same bytes;
// the rank follows after "#".
void put_values(std::string& name, const FramedRecord& record)
{
    name.clear();
    for (const std::string& value : record.fields) {
        char length[24];
        name.append(length, std::to_chars(length, length + sizeof length, value.size()).ptr);
        name.push_back(':');
        name += value;
    }
}

}  // namespace

void open_record_identities(RecordIdentities& identities, const LayerFile& /*database*/)
{
    identities.seen.clear();
}

std::string record_uid(RecordIdentities& identities, const FramedRecord& record)
{
    std::string& name = identities.name;
    put_values(name, record);
    name += "#0";
    std::uint32_t& rank = identities.seen[std::hash<std::string_view>{}(name)];
    name.pop_back();
    char rank_text[16];
    name.append(rank_text, std::to_chars(rank_text, rank_text + sizeof rank_text, rank).ptr);
    ++rank;
    uuid_t uuid;
    uuid_t space;
    for (int i = 0; i < 16; ++i)
        space[i] = records_namespace[i];
    uuid_generate_sha1(uuid, space, name.data(), name.size());
    char text[37];
    uuid_unparse_lower(uuid, text);
    return text;
}

std::string file_name_of_uid(const std::string& uid)
{
    std::string name = uid.compare(0, 9, "urn:uuid:") == 0 ? uid.substr(9) : uid;
    for (char& c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
            c = '_';
    return name;
}
