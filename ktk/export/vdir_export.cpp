// ---- Exporting into a folder of vCards ---------------------------------------------------
#include "ktk/export/vdir_export.h"

#include <set>
#include <string>

#include "ktk/database/layer_files.h"
#include "ktk/formats/vcard_writer.h"
#include "ktk/text/messages.h"
#include "platform/dos_files/folder_entries.h"

namespace {

constexpr std::size_t largest_card_read = 1 << 20;
constexpr char card_ending[] = ".vcf";

std::string counted(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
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

struct VdirCounts {
    std::uint64_t written = 0;
    std::uint64_t unchanged = 0;
    std::uint64_t removed = 0;
};

bool write_card(const LayerFile& folder, const std::string& name, const std::string& text, VdirCounts& counts)
{
    std::string old;
    if (read_card(folder.folder, name, old) && old == text) {
        ++counts.unchanged;
        return true;
    }
    TextFile file;
    assign_text_file(file, name, folder.folder);
    int result = create_text_file(file);
    if (result == dos_ok)
        result = write_file_text(file, text);
    int closed = close_text_file(file);
    if (result == dos_ok)
        result = closed;
    if (result != dos_ok) {
        report_error(folder.shown + "/" + name, "could not be written: " + dos_error_text(result));
        return false;
    }
    ++counts.written;
    return true;
}

// Removes the cards of an earlier export that this one did not write.
bool remove_stale_cards(const LayerFile& folder, const std::set<std::string>& written, VdirCounts& counts)
{
    std::vector<std::string> names;
    int result = list_folder_files(folder.folder, card_ending, names);
    if (result != dos_ok) {
        report_error(folder.shown, "cannot be read: " + dos_error_text(result));
        return false;
    }
    for (const std::string& name : names) {
        std::string text;
        if (written.count(name) != 0 || !read_card(folder.folder, name, text) || !written_by_ktk(text))
            continue;
        result = remove_folder_file(folder.folder, name);
        if (result != dos_ok && result != dos_file_not_found) {
            report_error(folder.shown + "/" + name, "could not be removed: " + dos_error_text(result));
            return false;
        }
        ++counts.removed;
    }
    return true;
}

}  // namespace

bool export_to_vdir(DatabaseReader& reader, RecordIdentities& identities, const ContactFormat& format,
                    const std::string& output, const std::string& vcard_version)
{
    std::string path = output;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    int result = make_folder(path);
    if (result != dos_ok) {
        report_error(output, "cannot be made a folder: " + dos_error_text(result));
        return false;
    }
    LayerFile folder;
    folder.shown = output;
    result = open_file_folder(folder.folder, path);
    if (result != dos_ok) {
        report_error(output, "cannot be opened: " + dos_error_text(result));
        return false;
    }
    VdirCounts counts;
    std::set<std::string> written;
    std::uint64_t position = 0;
    FramedRecord record;
    while (next_database_record(reader, record)) {
        std::string uid = record_uid(identities, record);
        std::string name = file_name_of_uid(uid) + card_ending;
        std::string text;
        format.record(text, {record, uid, ++position, vcard_version}, written.empty());
        if (!write_card(folder, name, text, counts))
            return false;
        written.insert(name);
    }
    if (reader.text.failure != dos_ok)
        return false;  // a database read short removes nothing
    if (!remove_stale_cards(folder, written, counts))
        return false;
    report_note(output + ": " + counted(counts.written, "card", "cards") + " written, " +
                std::to_string(counts.unchanged) + " unchanged, " + std::to_string(counts.removed) +
                " removed (their records are no longer in the database)");
    return true;
}
