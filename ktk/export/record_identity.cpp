// ---- UIDs of records --------------------------------------------------------------------
#include "ktk/export/record_identity.h"

#include <cctype>
#include <charconv>
#include <functional>
#include <string_view>

#include <uuid/uuid.h>

#include "ktk/database/database_rewriting.h"
#include "ktk/sync_state/sync_matching.h"
#include "ktk/sync_state/sync_state.h"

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

bool open_record_identities(RecordIdentities& identities, const LayerFile& database)
{
    identities.seen.clear();
    identities.synced.clear();
    identities.next_place = 1;
    std::string state_name = sync_state_name(database.name);
    if (state_name.empty())
        return true;
    SyncState state;
    bool exists = false;
    if (!read_sync_state(state_name, database.folder, state_name, state, exists))
        return false;
    if (!exists || state.entries.empty())
        return true;
    // A file that sync would not read either has no records it paired.
    DatabaseSnapshot snapshot;
    std::string why;
    if (!read_database_snapshot(database.name, database.folder, snapshot, why))
        return true;
    std::vector<long> entry_of = match_snapshot_records(snapshot, state.entries);
    close_database_snapshot(snapshot);
    identities.synced.resize(entry_of.size());
    for (std::size_t r = 0; r < entry_of.size(); ++r)
        if (entry_of[r] >= 0)
            identities.synced[r] = std::move(state.entries[static_cast<std::size_t>(entry_of[r])].uid);
    return true;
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
    std::uint64_t place = identities.next_place++;
    if (place <= identities.synced.size() && !identities.synced[place - 1].empty())
        return identities.synced[place - 1];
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
