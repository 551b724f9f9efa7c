// ---- Exporting into a folder of vCards ---------------------------------------------------
#include "ktk/export/vdir_export.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ktk/database/layer_files.h"
#include "ktk/export/vdir_record.h"
#include "ktk/formats/vcard_writer.h"
#include "ktk/text/messages.h"
#include "platform/dos_files/file_batches.h"
#include "platform/dos_files/folder_entries.h"
#include "platform/dos_files/temporary_copies.h"

namespace {

constexpr std::size_t largest_card_read = 1 << 20;
constexpr std::string_view card_ending = ".vcf";

std::string counted(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The cards of a folder, as many as there are and a sum of a hash of each
// name: two sets of names that agree in both are the same set.
struct NameTally {
    std::uint64_t count = 0;
    std::uint64_t sum = 0;

    void add(std::string_view name)
    {
        ++count;
        sum += std::hash<std::string_view>{}(name);
    }
    bool operator==(const NameTally&) const = default;
};

struct VdirExport {
    LayerFile folder;
    std::vector<RecordedCard> before;  // the record of the export before, in the order of its records
    std::size_t next_before = 0;       // where the next card is looked for first
    std::unordered_map<std::string_view, std::size_t> before_by_name;  // made at the first card out of order
    std::vector<RecordedCard> cards;                                   // the record of this export
    std::vector<std::size_t> written;                                  // the places in `cards` of the cards written,
    std::vector<std::size_t> to_stamp;  // and of those to be stamped once the rest is in place
    FileBatch batch;
    NameTally listed;  // the cards the folder held when the export began
    NameTally seen;    // those that this export's cards found there
    std::uint64_t unchanged = 0;
    std::uint64_t removed = 0;
    bool record_changed = false;  // `cards` says other than the record does
};

bool is_card_name(std::string_view name)
{
    return name.size() > card_ending.size() && name.substr(name.size() - card_ending.size()) == card_ending;
}

// The bytes of a card file, or false when it cannot be read whole.
bool read_card(const FileFolder& folder, const std::string& name, std::string& text)
{
    bool whole = false;
    return read_file_tail(name, largest_card_read, text, whole, folder) == dos_ok && whole;
}

bool written_by_ktk(const std::string& text)
{
    return text.find(std::string("\r\nPRODID:") + vcard_product + "\r\n") != std::string::npos;
}

// A temporary file that a stopped export left: of a card (whose name the
// temporary name may cut short) or of the record.
bool left_by_an_export(std::string_view entry)
{
    std::string stem;
    long process = 0;
    if (entry.front() != '.' || !read_temporary_name(entry, stem, process))
        return false;
    bool ours = stem == vdir_record_name || stem.size() == temporary_stem_length || is_card_name(stem);
    return ours && process_has_ended(process);
}

// The folder made when it is missing (with the folders above it), opened
// and its cards counted; the temporary files of a stopped export removed.
bool open_vdir(VdirExport& run, const std::string& output)
{
    std::string path = output;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    int result = make_folder(path);
    if (result != dos_ok) {
        report_error(output, "cannot be made a folder: " + dos_error_text(result));
        return false;
    }
    run.folder.shown = output;
    result = open_file_folder(run.folder.folder, path);
    std::vector<std::string> left;
    if (result == dos_ok)
        result = for_each_folder_file(run.folder.folder, [&](std::string_view name) {
            if (is_card_name(name))
                run.listed.add(name);
            else if (left_by_an_export(name))
                left.emplace_back(name);
        });
    if (result != dos_ok) {
        report_error(output, "cannot be read: " + dos_error_text(result));
        return false;
    }
    std::uint64_t removed = 0;
    for (const std::string& entry : left)
        removed += remove_folder_file(run.folder.folder, entry) == dos_ok ? 1 : 0;
    if (removed > 0)
        report_warning(output, "removed " + counted(removed, "copy", "copies") +
                                   " of cards that an export stopped before its end had left in it");
    read_vdir_record(run.folder.folder, run.before);
    return true;
}

// What the record of the export before says of the card `name`: looked for
// where the card before it was, as the records follow each other as
// before, else by its name; nullptr where it says nothing.
const RecordedCard* recorded_card(VdirExport& run, std::string_view name)
{
    if (run.next_before < run.before.size() && run.before[run.next_before].name == name)
        return &run.before[run.next_before++];
    if (run.before_by_name.empty())
        for (std::size_t at = 0; at < run.before.size(); ++at)
            run.before_by_name.emplace(run.before[at].name, at);
    auto found = run.before_by_name.find(name);
    if (found == run.before_by_name.end())
        return nullptr;
    run.next_before = found->second + 1;
    return &run.before[found->second];
}

// Leaves the card `name` as it is when its file holds `text` already (by the
// record, else read), or writes it beside the file. False after reporting a
// failure.
bool export_card(VdirExport& run, const std::string& name, const std::string& text)
{
    RecordedCard card{name, hash_of_card(text), {}};
    const RecordedCard* before = recorded_card(run, name);
    FileStamp now;
    // A folder that held no card when the export began holds none of its own.
    bool found = run.listed.count > 0 && stamp_folder_file(run.folder.folder, name, now) == dos_ok;
    if (found)
        run.seen.add(name);
    std::string old;
    if (found && before != nullptr && before->hash == card.hash && same_stamp(before->stamp, now)) {
        card.stamp = before->stamp;
    } else if (found && read_card(run.folder.folder, name, old) && old == text) {
        // Written by an earlier export, or changed and changed back: the
        // record takes its stamp, taken before the bytes were read, so that
        // the next export reads it no more.
        if (now.settled)
            card.stamp = now;
        else
            run.to_stamp.push_back(run.cards.size());
        run.record_changed = true;
    } else {
        int result = add_file_to_batch(run.batch, name, text);
        if (result != dos_ok) {
            report_error(run.folder.shown + "/" + name, "could not be written: " + dos_error_text(result));
            return false;
        }
        run.written.push_back(run.cards.size());
        run.to_stamp.push_back(run.cards.size());
        run.record_changed = true;
        run.cards.push_back(std::move(card));
        return true;
    }
    ++run.unchanged;
    run.cards.push_back(std::move(card));
    return true;
}

// Whether the card `name`, which this export does not write, is one that an
// earlier export wrote: one the record names as unchanged since, or one
// whose bytes say so. Other programs' cards are never removed.
bool written_before(VdirExport& run, const std::string& name)
{
    const RecordedCard* before = recorded_card(run, name);
    FileStamp now;
    if (before != nullptr && stamp_folder_file(run.folder.folder, name, now) == dos_ok &&
        same_stamp(before->stamp, now))
        return true;
    std::string text;
    return read_card(run.folder.folder, name, text) && written_by_ktk(text);
}

// Marks for removal the cards of an earlier export that this one does not
// write. The folder is looked through again only when it holds other cards
// than those this export found there. False after reporting a failure.
bool remove_stale_cards(VdirExport& run)
{
    if (run.seen == run.listed)
        return true;
    std::unordered_set<std::string_view> exported;
    exported.reserve(run.cards.size());
    for (const RecordedCard& card : run.cards)
        exported.insert(card.name);
    std::vector<std::string> others;
    int result = for_each_folder_file(run.folder.folder, [&](std::string_view name) {
        if (is_card_name(name) && exported.count(name) == 0)
            others.emplace_back(name);
    });
    if (result != dos_ok) {
        report_error(run.folder.shown, "cannot be read: " + dos_error_text(result));
        return false;
    }
    for (const std::string& name : others) {
        if (!written_before(run, name))
            continue;
        add_removal_to_batch(run.batch, name);
        ++run.removed;
        run.record_changed = true;
    }
    return true;
}

// The stamps of the cards written (or found too fresh to stamp), once they
// have their names: settled ones, after a tick of the file clock where some
// are too fresh. Each card is read again after its stamp is taken, so that a
// change by another program since the card was written is never taken for
// the card's bytes; such a card is left out of the record.
void stamp_cards(VdirExport& run)
{
    bool fresh = false;
    for (std::size_t at : run.to_stamp) {
        RecordedCard& card = run.cards[at];
        fresh |= stamp_folder_file(run.folder.folder, card.name, card.stamp) == dos_ok && !card.stamp.settled;
    }
    if (fresh)
        wait_for_file_clock();
    std::string bytes;
    for (std::size_t at : run.to_stamp) {
        RecordedCard& card = run.cards[at];
        if (!card.stamp.settled && stamp_folder_file(run.folder.folder, card.name, card.stamp) != dos_ok)
            card.stamp = FileStamp{};
        if (!read_card(run.folder.folder, card.name, bytes) || hash_of_card(bytes) != card.hash)
            card.stamp = FileStamp{};
    }
}

// Puts what changed in place and keeps the record of it. False after
// reporting a failure.
bool finish_vdir(VdirExport& run)
{
    int result = put_batch_in_place(run.batch);
    if (result != dos_ok) {
        report_error(run.folder.shown, "could not be written: " + dos_error_text(result));
        return false;
    }
    stamp_cards(run);
    if (!run.record_changed)
        return true;
    result = write_vdir_record(run.folder.folder, run.cards);
    if (result != dos_ok)
        report_warning(run.folder.shown, std::string("what was written could not be recorded in ") + vdir_record_name +
                                             " (" + dos_error_text(result) +
                                             "): the next export reads every card again");
    return true;
}

}  // namespace

bool export_to_vdir(DatabaseReader& reader, RecordIdentities& identities, const ContactFormat& format,
                    const std::string& output, const std::string& vcard_version)
{
    VdirExport run;
    if (!open_vdir(run, output))
        return false;
    open_file_batch(run.batch, run.folder.folder);
    std::uint64_t position = 0;
    FramedRecord record;
    std::string text;
    while (next_database_record(reader, record)) {
        std::string uid = record_uid(identities, record);
        std::string name = file_name_of_uid(uid) + std::string(card_ending);
        text.clear();
        ++position;
        format.record(text, {record, uid, position, vcard_version}, position == 1);
        if (!export_card(run, name, text)) {
            abandon_file_batch(run.batch);
            return false;
        }
    }
    // A database read short changes nothing.
    if (reader.text.failure != dos_ok || !remove_stale_cards(run)) {
        abandon_file_batch(run.batch);
        return false;
    }
    if (!finish_vdir(run))
        return false;
    report_note(output + ": " + counted(run.written.size(), "card", "cards") + " written, " +
                std::to_string(run.unchanged) + " unchanged, " + std::to_string(run.removed) +
                " removed (their records are no longer in the database)");
    return true;
}
