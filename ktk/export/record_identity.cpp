// ---- UIDs of records --------------------------------------------------------------------
#include "ktk/export/record_identity.h"

#include <cctype>
#include <charconv>
#include <functional>
#include <string_view>

#include <cstring>

#include <nettle/sha1.h>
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

// The SHA-1 digest of the records' namespace and `name`, of which a
// name-based UUID is made: by nettle, whose SHA-1 takes a fraction of the
// time of libuuid's own (which took half of an export to vCard).
void name_digest(const std::string& name, unsigned char (&digest)[SHA1_DIGEST_SIZE])
{
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, sizeof records_namespace, records_namespace);
    sha1_update(&context, name.size(), reinterpret_cast<const std::uint8_t*>(name.data()));
    sha1_digest(&context, SHA1_DIGEST_SIZE, digest);
}

// The UUID of version 5 (RFC 4122, 4.3) of a digest, as uuid_generate_sha1
// makes it: its first 16 bytes, with the version in the high half of byte 6
// and the variant in the two high bits of byte 8.
std::string uuid_text(const unsigned char (&digest)[SHA1_DIGEST_SIZE])
{
    uuid_t uuid;
    std::memcpy(uuid, digest, sizeof uuid);
    uuid[6] = static_cast<unsigned char>((uuid[6] & 0x0F) | 0x50);
    uuid[8] = static_cast<unsigned char>((uuid[8] & 0x3F) | 0x80);
    char text[37];
    uuid_unparse_lower(uuid, text);
    return text;
}

// The place of `key` in the open table `seen`: where it stands, or the free
// place where it goes.
std::size_t place_of(const std::vector<std::pair<std::uint64_t, std::uint32_t>>& seen, std::uint64_t key)
{
    std::size_t mask = seen.size() - 1;
    std::size_t at = static_cast<std::size_t>(key) & mask;
    while (seen[at].first != 0 && seen[at].first != key)
        at = (at + 1) & mask;
    return at;
}

// How many records before had the values of `key` (a hash of them), the
// count then taken up by one.
std::uint32_t count_values(RecordIdentities& identities, std::uint64_t key)
{
    key = key == 0 ? 1 : key;  // 0 marks a free place
    auto& seen = identities.seen;
    if (2 * (identities.seen_count + 1) > seen.size()) {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> larger(seen.empty() ? 1024 : 2 * seen.size());
        for (const auto& entry : seen)
            if (entry.first != 0)
                larger[place_of(larger, entry.first)] = entry;
        seen.swap(larger);
    }
    auto& entry = seen[place_of(seen, key)];
    if (entry.first == 0) {
        entry.first = key;
        ++identities.seen_count;
    }
    return entry.second++;
}

}  // namespace

bool open_record_identities(RecordIdentities& identities, const LayerFile& database)
{
    identities.seen.clear();
    identities.seen_count = 0;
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
    // The rank counts the records with the same values by a hash of them:
    // the first 8 bytes of the digest made for rank 0, which the first such
    // record's UUID is.
    unsigned char digest[SHA1_DIGEST_SIZE];
    name_digest(name, digest);
    std::uint64_t values_hash = 0;
    std::memcpy(&values_hash, digest, sizeof values_hash);
    std::uint32_t rank = count_values(identities, values_hash);
    std::uint64_t place = identities.next_place++;
    if (place <= identities.synced.size() && !identities.synced[place - 1].empty())
        return identities.synced[place - 1];
    if (rank > 0) {
        name.pop_back();
        char rank_text[16];
        name.append(rank_text, std::to_chars(rank_text, rank_text + sizeof rank_text, rank).ptr);
        name_digest(name, digest);
    }
    return uuid_text(digest);
}

std::string file_name_of_uid(const std::string& uid)
{
    std::string name = uid.compare(0, 9, "urn:uuid:") == 0 ? uid.substr(9) : uid;
    for (char& c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
            c = '_';
    return name;
}
