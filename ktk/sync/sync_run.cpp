// ---- The run: its cards, records and entries, and the values of its changes -----------------
#include "ktk/sync/sync_run.h"

#include <array>

#include "ktk/text/messages.h"

namespace {

constexpr std::size_t card_piece_count = 7 + field_count;

// The pieces that a card's details are kept as in the scratch file, in their
// order: the one list for writing them and for reading them back. `group`
// stands for is_group ("1", or empty). `Details` and `Text` are const for
// writing.
template <typename Details, typename Text> std::array<Text*, card_piece_count> card_pieces(Details& card, Text& group)
{
    auto& projection = card.projection;
    std::array<Text*, card_piece_count> pieces{&card.href,      &card.etag, &card.text,         &card.unreadable,
                                               &projection.uid, &group,     &projection.problem};
    for (std::size_t field = 0; field < field_count; ++field)
        pieces[7 + field] = &projection.values[field];
    return pieces;
}

// Where the details of a card begin, written as one set of pieces.
std::uint64_t put_details(ScratchFile& scratch, const CardDetails& card)
{
    const std::string group = card.projection.is_group ? "1" : "";
    return put_pieces(scratch, card_pieces(card, group));
}

}  // namespace

std::uint64_t keep_listed_card(SyncRun& run, const std::string& href, const std::string& etag)
{
    CardDetails details;
    details.href = href;
    details.etag = etag;
    return put_details(run.scratch, details);
}

long add_listed_card(SyncRun& run, std::uint64_t at)
{
    ServerCard card;
    card.at = at;
    run.cards.push_back(card);
    return static_cast<long>(run.cards.size() - 1);
}

bool listed_version(SyncRun& run, std::uint64_t at, std::string& href, std::string& etag)
{
    return get_pieces(run.scratch, at, {&href, &etag});
}

SyncEntry entry_at(SyncRun& run, long e)
{
    SyncEntry entry;
    held_entry(run.held, static_cast<std::size_t>(e), entry);
    return entry;
}

void keep_entry(SyncRun& run, long e, const SyncEntry& entry)
{
    keep_held_entry(run.held, static_cast<std::size_t>(e), entry);
}

long add_entry(SyncRun& run, const SyncEntry& entry)
{
    keep_held_entry(run.held, run.held.entries.size(), entry);
    return static_cast<long>(run.held.entries.size() - 1);
}

bool agreed_values_of(SyncRun& run, long e, long r, long c, StoredRecord& base)
{
    const HeldEntry& held = run.held.entries[static_cast<std::size_t>(e)];
    base = {};
    if (held.base_held) {
        base = unpacked_values(held_base(run.held, static_cast<std::size_t>(e)));
        return true;
    }
    if (held.base_hash == 0)
        return false;
    if (r >= 0 && run.snapshot.hashes[static_cast<std::size_t>(r)] == held.base_hash) {
        base = record_of(run, r);
        return true;
    }
    if (c >= 0) {
        const ServerCard& card = run.cards[static_cast<std::size_t>(c)];
        if (card.fetched && !card.unreadable && card.values_hash == held.base_hash) {
            base = card_details(run, c).projection.values;
            return true;
        }
    }
    return false;
}

StoredRecord record_of(SyncRun& run, long r)
{
    StoredRecord record;
    if (!snapshot_record(run.snapshot, static_cast<std::size_t>(r), record)) {
        run.records_failed = true;
        return {};
    }
    return record;
}

bool held_sound(SyncRun& run)
{
    if (run.records_failed)
        report_error(run.file.shown, "could not be read again as it was read; nothing more was changed");
    else if (run.held.failed)
        report_error(run.state_name, "could not be read again as it was read, or its entries could not be kept "
                                     "(is the temporary folder full?); nothing more was changed");
    else if (run.scratch.failed)
        report_error(run.file.shown, "the sync's temporary file could not be made, written or read (in TMPDIR, "
                                     "else beside the database: is it full?); nothing more was changed");
    return !run.records_failed && !run.scratch.failed && !run.held.failed;
}

CardDetails card_details(SyncRun& run, long c)
{
    CardDetails card;
    std::string group;
    if (!get_pieces(run.scratch, run.cards[static_cast<std::size_t>(c)].at, card_pieces(card, group)))
        return CardDetails{};
    card.projection.is_group = !group.empty();
    return card;
}

void keep_card_details(SyncRun& run, long c, const CardDetails& details)
{
    ServerCard& card = run.cards[static_cast<std::size_t>(c)];
    card.at = put_details(run.scratch, details);
    card.values_hash = hash_of_values(details.projection.values);
    card.unreadable = !details.unreadable.empty();
    card.is_group = details.projection.is_group;
    card.fits = details.projection.problem.empty();
    card.has_text = !details.text.empty();
}

StoredRecord planned_values(SyncRun& run, const PlannedChange& change)
{
    if (change.values_at >= 0)
        return run.decided[static_cast<std::size_t>(change.values_at)];
    if (!change.values_elsewhere)
        return {};
    if (change.record >= 0)
        return record_of(run, change.record);
    return card_details(run, change.card).projection.values;
}

const std::string& reason_of(const SyncRun& run, const PlannedChange& change)
{
    static const std::string none;
    return change.decision.reason_at < 0 ? none : run.reasons[static_cast<std::size_t>(change.decision.reason_at)];
}

void give_reason(SyncRun& run, PlannedChange& change, const std::string& reason)
{
    change.decision.reason_at = static_cast<std::int32_t>(run.reasons.size());
    run.reasons.push_back(reason);
}

std::uint16_t conflict_bits(const std::vector<int>& fields)
{
    std::uint16_t bits = 0;
    for (int field : fields)
        bits = static_cast<std::uint16_t>(bits | 1u << field);
    return bits;
}

std::vector<int> conflict_fields(std::uint16_t bits)
{
    std::vector<int> fields;
    for (int field = 0; field < field_count; ++field)
        if ((bits >> field & 1u) != 0)
            fields.push_back(field);
    return fields;
}
