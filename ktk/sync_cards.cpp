// ---- The run's cards: fixed-size facts in memory, their details on disk ----------------------
#include "ktk/messages.h"
#include "ktk/sync_run.h"

namespace {

void put_size(std::string& out, std::size_t size)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>(size >> shift & 0xFF));
}

bool take_size(const std::string& text, std::size_t& at, std::size_t& size)
{
    if (text.size() - at < 4)
        return false;
    size = 0;
    for (int shift = 0; shift < 32; shift += 8)
        size |= static_cast<std::size_t>(static_cast<unsigned char>(text[at++])) << shift;
    return size <= text.size() - at;
}

// The values a projection fitted, as one piece: each one's field, then its
// two texts with their lengths.
std::string fitted_piece(const std::vector<FittedValue>& fitted)
{
    std::string out;
    for (const FittedValue& value : fitted) {
        out.push_back(static_cast<char>(value.field));
        put_size(out, value.before.size());
        out += value.before;
        put_size(out, value.after.size());
        out += value.after;
    }
    return out;
}

bool fitted_from_piece(const std::string& piece, std::vector<FittedValue>& fitted)
{
    fitted.clear();
    std::size_t at = 0, size = 0;
    while (at < piece.size()) {
        FittedValue value;
        value.field = static_cast<unsigned char>(piece[at++]);
        if (value.field >= field_count || !take_size(piece, at, size))
            return false;
        value.before = piece.substr(at, size);
        at += size;
        if (!take_size(piece, at, size))
            return false;
        value.after = piece.substr(at, size);
        at += size;
        fitted.push_back(std::move(value));
    }
    return true;
}

// Where the details of a card begin, written as one set of pieces.
std::uint64_t put_details(ScratchFile& scratch, const CardDetails& card)
{
    const CardProjection& p = card.projection;
    const StoredRecord& v = p.values;
    return put_pieces(scratch, {card.href,
                                card.etag,
                                card.text,
                                card.unreadable,
                                p.uid,
                                p.is_group ? "1" : "",
                                p.problem,
                                p.name,
                                p.holds_nothing ? "1" : "",
                                p.left_out,
                                fitted_piece(p.fitted),
                                v[0],
                                v[1],
                                v[2],
                                v[3],
                                v[4],
                                v[5],
                                v[6],
                                v[7],
                                v[8],
                                v[9],
                                v[10]});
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

StoredRecord stored_record_of(SyncRun& run, long r)
{
    StoredRecord record;
    if (!snapshot_record(run.snapshot, static_cast<std::size_t>(r), record)) {
        run.records_failed = true;
        return {};
    }
    return record;
}

StoredRecord record_of(SyncRun& run, long r)
{
    StoredRecord record = stored_record_of(run, r);
    if (!run.snapshot.unfitted[static_cast<std::size_t>(r)])
        return record;
    StoredRecord fitted;
    fit_record(record, fitted);
    return fitted;
}

std::uint64_t record_hash_of(SyncRun& run, long r)
{
    auto at = static_cast<std::size_t>(r);
    return run.snapshot.unfitted[at] ? hash_of_values(record_of(run, r)) : run.snapshot.hashes[at];
}

bool held_sound(SyncRun& run)
{
    if (run.records_failed)
        report_error(run.file.shown, "could not be read again as it was read; nothing more was changed");
    else if (run.held.failed)
        report_error(run.state_name, "could not be read again as it was read, or its entries could not be kept "
                                     "(is the temporary folder full?); nothing more was changed");
    else if (run.scratch.failed)
        report_error(run.file.shown, "the sync's temporary file could not be written or read (is the temporary "
                                     "folder full?); nothing more was changed");
    return !run.records_failed && !run.scratch.failed && !run.held.failed;
}

CardDetails card_details(SyncRun& run, long c)
{
    CardDetails card;
    CardProjection& p = card.projection;
    StoredRecord& v = p.values;
    std::string group, nothing, fitted;
    if (!get_pieces(run.scratch, run.cards[static_cast<std::size_t>(c)].at,
                    {&card.href, &card.etag,  &card.text, &card.unreadable,
                     &p.uid,     &group,      &p.problem, &p.name,
                     &nothing,   &p.left_out, &fitted,    &v[0],
                     &v[1],      &v[2],       &v[3],      &v[4],
                     &v[5],      &v[6],       &v[7],      &v[8],
                     &v[9],      &v[10]}) ||
        !fitted_from_piece(fitted, p.fitted)) {
        run.scratch.failed = true;
        return CardDetails{};
    }
    p.is_group = !group.empty();
    p.holds_nothing = !nothing.empty();
    return card;
}

void keep_card_details(SyncRun& run, long c, const CardDetails& details)
{
    ServerCard& card = run.cards[static_cast<std::size_t>(c)];
    card.at = put_details(run.scratch, details);
    card.values_hash = hash_of_values(details.projection.values);
    card.unreadable = !details.unreadable.empty();
    card.is_group = details.projection.is_group;
    card.fits = details.projection.problem.empty() && !details.projection.holds_nothing;
    card.holds_nothing = details.projection.holds_nothing;
    card.has_text = !details.text.empty();
}
