// ---- The run: its cards, records and entries, and the values of its changes -----------------
#include "ktk/sync/sync_run.h"

#include <array>

#include "ktk/sync/card_spelling.h"
#include "ktk/sync_state/sync_matching.h"
#include "ktk/text/messages.h"

namespace {

// Four bytes, lowest first: 300 goes out as 2C 01 00 00. Bits above the 32nd are dropped, so a
// text of 4 GiB or more could not be read back.
void put_size(std::string& out, std::size_t size)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>(size >> shift & 0xFF));
}

// Reads a length written by put_size and moves `at` past it. True only if that many bytes still
// follow, so the caller can cut the text out unchecked. `at` must not lie beyond the end: the
// subtraction is unsigned and would wrap.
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

// Undoes fitted_piece. An empty piece is a valid empty list; a field out of range or a length
// running past the end gives false, with the values read so far left in `fitted`.
bool fitted_from_piece(const std::string& piece, std::vector<FittedValue>& fitted)
{
    fitted.clear();
    std::size_t at = 0, size = 0;
    while (at < piece.size()) {
        FittedValue value;
        // Through unsigned char, since a plain char may be signed and a byte of 0x80 or more could
        // then turn negative and slip under the check against field_count.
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

// Eleven named pieces, then one for each field. A piece added to card_pieces changes the 11 both
// here and in the index of its loop.
constexpr std::size_t card_piece_count = 11 + field_count;

// The pieces that a card's details are kept as in the scratch file, in their
// order: the one list for writing them and for reading them back. `group`
// and `nothing` stand for is_group and holds_nothing ("1", or empty),
// `fitted` for the values fitted (fitted_piece). `Details` and `Text` are
// const for writing.
template <typename Details, typename Text>
std::array<Text*, card_piece_count> card_pieces(Details& card, Text& group, Text& nothing, Text& fitted)
{
    auto& projection = card.projection;
    // href and etag stay first: listed_version asks for these two alone.
    std::array<Text*, card_piece_count> pieces{
        &card.href,          &card.etag,       &card.text, &card.unreadable,     &projection.uid, &group,
        &projection.problem, &projection.name, &nothing,   &projection.left_out, &fitted};
    for (std::size_t field = 0; field < field_count; ++field)
        pieces[11 + field] = &projection.values[field];
    return pieces;
}

// Where the details of a card begin, written as one set of pieces.
std::uint64_t put_details(ScratchFile& scratch, const CardDetails& card)
{
    // These locals must live until put_pieces is done, as the pieces are pointers to them.
    const std::string group = card.projection.is_group ? "1" : "";
    const std::string nothing = card.projection.holds_nothing ? "1" : "";
    const std::string fitted = fitted_piece(card.projection.fitted);
    return put_pieces(scratch, card_pieces(card, group, nothing, fitted));
}

}  // namespace

// Writes a full set of pieces with all but href and etag empty. The place returned makes no card
// of the run until it is given to add_listed_card.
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

// Gives a copy: a change to it reaches the held state only through keep_entry.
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

// Keeping at the index one past the last entry is what appends it; the index returned is then the
// new last one.
long add_entry(SyncRun& run, const SyncEntry& entry)
{
    keep_held_entry(run.held, run.held.entries.size(), entry);
    return static_cast<long>(run.held.entries.size() - 1);
}

// Finds the values both sides last agreed on, the surest source first: the base kept in the entry,
// then the record, the card, the card respelt, and last the two sides combined. Whatever is not
// the kept base has to match the agreed hash. `r` or `c` below zero means there is no such side;
// `e` must be a real entry.
bool agreed_values_of(SyncRun& run, long e, long r, long c, StoredRecord& base)
{
    const HeldEntry& held = run.held.entries[static_cast<std::size_t>(e)];
    base = {};
    if (held.base_held) {
        base = unpacked_values(held_base(run.held, static_cast<std::size_t>(e)));
        return true;
    }
    // Zero means no agreed hash is known, so there is nothing to test the sides against.
    if (held.base_hash == 0)
        return false;
    // A record whose hash still matches has not changed since, and the card need not be read.
    if (r >= 0 && record_hash_of(run, r) == held.base_hash) {
        base = record_of(run, r);
        return true;
    }
    if (c < 0)
        return false;
    const ServerCard& card = run.cards[static_cast<std::size_t>(c)];
    if (!card.fetched || card.unreadable)
        return false;
    StoredRecord values = card_details(run, c).projection.values;
    if (card.values_hash == held.base_hash) {
        base = values;
        return true;
    }
    // The card holds its letters in capitals: spelt as the agreed values'
    // print says, it may be those values.
    respell_by_print(values, held.base_print);
    // The respelling is a guess until the hash confirms it. If it fails, the respelt values still
    // go on to the combining step below.
    if (hash_of_values(values) == held.base_hash) {
        base = values;
        return true;
    }
    // Both changed since: where each kept what the other changed, the two
    // give what was agreed.
    return r >= 0 && agreed_values_from_sides(record_of(run, r), values, held.base_print, held.base_hash, base);
}

void take_agreed_spelling(SyncRun& run, long e, long r, long c)
{
    if (e < 0 || c < 0 || !run.cards[static_cast<std::size_t>(c)].fetched ||
        run.cards[static_cast<std::size_t>(c)].unreadable)
        return;
    StoredRecord base;
    if (!agreed_values_of(run, e, r, c, base))
        return;
    CardDetails card = card_details(run, c);
    StoredRecord before = card.projection.values;
    take_spelling_of(card.projection.values, base);
    // Keeping writes a whole new set of pieces and renews the hash, so it is done only where the
    // spelling changed.
    if (card.projection.values != before)
        keep_card_details(run, c, card);
}

// Once the base is in the entry, agreed_values_of no longer depends on the record or card still
// matching the hash. A base already there is left as it is. `entry` is the caller's to store with
// keep_entry.
void hold_agreed_values(SyncRun& run, const PlannedChange& change, SyncEntry& entry)
{
    StoredRecord base;
    if (change.entry >= 0 && entry.base.empty() &&
        agreed_values_of(run, change.entry, change.record, change.card, base))
        entry.base = packed_values(base);
}

// The record before any fitting. A failed read returns an empty record, which looks like one with
// every field cleared, so held_sound has to be asked before such values are acted on.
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

// The snapshot's own hash serves only for a record that needs no fitting; otherwise the hash is
// taken of the fitted values, to agree with what record_of returns.
std::uint64_t record_hash_of(SyncRun& run, long r)
{
    auto at = static_cast<std::size_t>(r);
    return run.snapshot.unfitted[at] ? hash_of_values(record_of(run, r)) : run.snapshot.hashes[at];
}

// Failed reads only set flags along the way; here they become an error and a false result. One
// error is reported even if several flags are set, the records' first.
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
    std::string group, nothing, fitted;
    if (!get_pieces(run.scratch, run.cards[static_cast<std::size_t>(c)].at, card_pieces(card, group, nothing, fitted)))
        return CardDetails{};
    if (!fitted_from_piece(fitted, card.projection.fitted)) {
        // The pieces were read but do not decode: flagged as a scratch failure, so that held_sound
        // stops the run, and empty details are returned instead of half-filled ones.
        run.scratch.failed = true;
        return CardDetails{};
    }
    card.projection.is_group = !group.empty();
    card.projection.holds_nothing = !nothing.empty();
    return card;
}

// The hash and flags in run.cards mirror the details in the scratch file, so cards can be compared
// without reading them back. Changed details must be kept through here or the two drift apart.
// `fetched` is not set here.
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

// Values decided for the change come first. With values_elsewhere they are not copied but read
// from the record, or from the card if there is no record, so such a change must have one of the
// two. Otherwise they are empty.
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

// The reference may point into run.reasons, so it should not be held across give_reason, which
// adds to that list.
const std::string& reason_of(const SyncRun& run, const PlannedChange& change)
{
    static const std::string none;
    return change.decision.reason_at < 0 ? none : run.reasons[static_cast<std::size_t>(change.decision.reason_at)];
}

void give_reason(SyncRun& run, PlannedChange& change, const std::string& reason)
{
    // The index is taken before the push, so it is that of the new reason. An earlier reason of
    // the same change stays in the list, no longer pointed to.
    change.decision.reason_at = static_cast<std::int32_t>(run.reasons.size());
    run.reasons.push_back(reason);
}

// One bit for each field: fields 0 and 3 give 1 + 8 = 9. A field named twice changes nothing; one
// above 15 would be lost in the cast.
std::uint16_t conflict_bits(const std::vector<int>& fields)
{
    std::uint16_t bits = 0;
    for (int field : fields)
        bits = static_cast<std::uint16_t>(bits | 1u << field);
    return bits;
}

// Undoes conflict_bits, in rising field order whatever the order was before: 9 gives 0 and 3.
std::vector<int> conflict_fields(std::uint16_t bits)
{
    std::vector<int> fields;
    for (int field = 0; field < field_count; ++field)
        if ((bits >> field & 1u) != 0)
            fields.push_back(field);
    return fields;
}

SyncOptions options_for(const SyncRun& run, long r)
{
    // Options are looked up by the record's number, not its index in the snapshot; 0 is passed
    // where there is no record.
    return options_for_record(run.options, r < 0 ? 0 : run.snapshot.numbers[static_cast<std::size_t>(r)]);
}
