// ---- Temporary files: their names, their removal at a signal, the ones left behind ------
#include "platform/dos_files/temporary_copies.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_files/dos_files_internal.h"

namespace {

// Names temporary files, notes those being written, and finds the ones that a stopped process left
// in a folder. Single files sit in a fixed array of slots and batches in linked pages, so that
// remove_temporary_files can walk both inside a signal handler without allocating or locking. A
// batch goes from note_batch through note_batch_file, next_batch_file and settle_batch_files to
// forget_batch. What no handler removed is recognised later by its name, whose process number
// tells whether its writer still runs.
constexpr char temporary_suffix[] = ".tmp";

// The temporary files being written now, for the signal handler: a slot is
// filled before `used` is set and emptied by clearing `used`, so that the
// handler never reads a half-written one.
constexpr std::size_t noted_slots = 8;
constexpr std::size_t noted_path_length = 4096;

// The path is a fixed array and not a std::string, so the handler reads plain bytes that no
// reallocation can move.
struct NotedFile {
    volatile std::sig_atomic_t used = 0;
    int folder = -1;
    char path[noted_path_length] = {};
};

NotedFile noted[noted_slots];

// Notes a path in the first free slot; with all slots taken it returns without a note, and the
// file is then not removed at a signal.
void note_temporary_file(int folder, const std::string& path)
{
    if (path.size() >= noted_path_length)
        return;  // left for remove_abandoned_copies
    for (NotedFile& slot : noted) {
        if (slot.used)
            continue;
        slot.folder = folder;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        // Keeps the compiler from moving the path's bytes past the setting of `used`, which a
        // handler on this thread would otherwise see too early.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.used = 1;
        return;
    }
}

// The temporary files of batches, for the signal handler: each batch's
// notes lie in pages that never move while it is noted; a page's entries
// (the temporary name and the name it is to take, each ended by a NUL) are
// written before `filled` counts them, and those before `settled` have been
// renamed or removed.
constexpr std::size_t batch_page_bytes = 1 << 16;
constexpr std::size_t noted_batch_slots = 4;

struct BatchPage {
    std::atomic<std::size_t> filled{0};
    std::atomic<std::size_t> settled{0};
    std::atomic<BatchPage*> next{nullptr};
    char bytes[batch_page_bytes] = {};
};

std::atomic<NotedBatch*> noted_batches[noted_batch_slots];

void remove_batch_files(const NotedBatch& batch);

std::string stem_of(std::string_view name)
{
    return std::string(name.substr(0, temporary_stem_length));
}

// The process of a temporary name of the file `name` (".NAME.PID-....tmp"),
// or 0 when the entry is no such name.
long process_of_temporary(const std::string& entry, std::string_view name)
{
    std::string prefix = "." + stem_of(name) + ".";
    std::size_t suffix_length = sizeof temporary_suffix - 1;
    // The length test comes first: it keeps the subtraction for the suffix from wrapping, and
    // makes sure that prefix and suffix do not overlap.
    if (entry.size() <= prefix.size() + suffix_length || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - suffix_length, suffix_length, temporary_suffix) != 0)
        return 0;
    long process = 0;
    std::size_t at = prefix.size();
    // For the file DATA.TXT, the entry ".DATA.TXT.1234-1-5f-0.tmp" has its digits from index 10
    // and gives 1234. The bound stops the loop once the value has nine digits, so it cannot
    // overflow; a further digit then fails the test for '-'.
    while (at < entry.size() && entry[at] >= '0' && entry[at] <= '9' && process < 100000000) {
        process = process * 10 + (entry[at] - '0');
        ++at;
    }
    if (at == prefix.size() || at >= entry.size() || entry[at] != '-')
        return 0;
    return process;
}

bool process_runs(long process)
{
    // A process of another user still runs when the kernel refuses to signal it.
    return kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

}  // namespace

// The handler reads only `folder`, `first` and the pages; `last`, `last_entry` and `settling`
// serve the program's own code and need not be atomic.
struct NotedBatch {
    int folder = -1;
    std::atomic<BatchPage*> first{nullptr};
    BatchPage* last = nullptr;
    std::size_t last_entry = 0;     // where the entry noted last begins in `last`
    BatchPage* settling = nullptr;  // the page settled last; the ones before are settled whole
};

namespace {

void remove_batch_files(const NotedBatch& batch)
{
    for (const BatchPage* page = batch.first.load(); page != nullptr; page = page->next.load()) {
        std::size_t filled = page->filled.load();
        // Starts behind the settled entries, whose temporary names are already dealt with. Each
        // turn steps over two strings, the temporary name and the final one, and only the first is
        // unlinked.
        for (std::size_t at = page->settled.load(); at < filled;) {
            const char* temporary = page->bytes + at;
            unlinkat(at_folder(batch.folder), temporary, 0);
            at += std::strlen(temporary) + 1;
            at += std::strlen(page->bytes + at) + 1;
        }
    }
}

}  // namespace

// ---- Names and creation ---------------------------------------------------------------

std::string temporary_name_for(const std::string& target_path, unsigned attempt)
{
    static unsigned sequence = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u-%lx-%u%s", static_cast<long>(getpid()), ++sequence,
                  static_cast<unsigned long>(now.tv_nsec), attempt, temporary_suffix);
    std::size_t slash = target_path.find_last_of('/');
    std::string directory = slash == std::string::npos ? std::string() : target_path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target_path : target_path.substr(slash + 1);
    // The temporary name stays in the target's directory, so the later rename does not cross file
    // systems. For "OUT/DATA.TXT", process 1234, first call, 95 nanoseconds and attempt 0 it is
    // "OUT/.DATA.TXT.1234-1-5f-0.tmp".
    return directory + "." + stem_of(base) + suffix;
}

int create_temporary_file(int folder, const std::string& path, unsigned mode)
{
    // Noted first, so that a signal coming during the creation finds it.
    note_temporary_file(folder, path);
    int descriptor = openat(at_folder(folder), path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor < 0) {
        // The caller needs the errno of openat, and forgetting the note must not disturb it.
        int error_number = errno;
        forget_temporary_file(folder, path);
        errno = error_number;
    }
    return descriptor;
}

// Matches folder and path together, since the same relative path can be noted for two folders. A
// path that was never noted is ignored.
void forget_temporary_file(int folder, const std::string& path)
{
    for (NotedFile& slot : noted) {
        if (slot.used && slot.folder == folder && path == slot.path) {
            slot.used = 0;
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
    }
}

void remove_temporary_files()
{
    // The handler may interrupt code that is about to read errno, so the value is put back at the
    // end.
    int saved_errno = errno;
    for (NotedFile& slot : noted) {
        if (slot.used)
            unlinkat(at_folder(slot.folder), slot.path, 0);
    }
    for (std::atomic<NotedBatch*>& slot : noted_batches)
        if (const NotedBatch* batch = slot.load(); batch != nullptr)
            remove_batch_files(*batch);
    errno = saved_errno;
}

// ---- Batches ----------------------------------------------------------------------

NotedBatch* note_batch(int folder)
{
    auto* batch = new NotedBatch;
    batch->folder = folder;
    for (std::atomic<NotedBatch*>& slot : noted_batches) {
        // A failed exchange writes the slot's content into `empty`, so it has to be null again for
        // each slot.
        NotedBatch* empty = nullptr;
        if (slot.compare_exchange_strong(empty, batch))
            break;
    }
    // With every slot taken the batch goes unnoted: what a signal leaves of
    // it, the next run removes as a killed program's.
    return batch;
}

// Appends one entry to the last page, or to a fresh one when it does not fit; entries never span
// pages. Names of 24 and 10 characters take 36 bytes with their two NULs. False means the pair
// exceeds a whole page, and the batch is unchanged.
bool note_batch_file(NotedBatch* batch, const std::string& temporary, const std::string& name)
{
    std::size_t size = temporary.size() + name.size() + 2;
    if (size > batch_page_bytes)
        return false;
    BatchPage* page = batch->last;
    if (page == nullptr || page->filled.load() + size > batch_page_bytes) {
        auto* fresh = new BatchPage;
        if (page == nullptr)
            batch->first.store(fresh);
        else
            page->next.store(fresh);
        batch->last = page = fresh;
    }
    std::size_t at = page->filled.load();
    std::memcpy(page->bytes + at, temporary.c_str(), temporary.size() + 1);
    std::memcpy(page->bytes + at + temporary.size() + 1, name.c_str(), name.size() + 1);
    batch->last_entry = at;
    // Stored last: until then the handler does not count the new entry and cannot read half of it.
    page->filled.store(at + size);
    return true;
}

// Takes back just the newest entry by moving `filled` to where it began. A second call in a row
// changes nothing more, as `last_entry` is not moved further back.
void unnote_last_batch_file(NotedBatch* batch)
{
    if (batch->last != nullptr)
        batch->last->filled.store(batch->last_entry);
}

// A cursor without a page starts at the first one; otherwise `at` is moved past the two strings of
// the entry given before. The pointers handed out lie in the batch's pages and end with
// forget_batch.
bool next_batch_file(const NotedBatch* batch, BatchCursor& cursor, const char*& temporary, const char*& name)
{
    const auto* page = static_cast<const BatchPage*>(cursor.page);
    std::size_t at = cursor.at;
    if (page == nullptr) {
        page = batch->first.load();
    } else {
        at += std::strlen(page->bytes + at) + 1;
        at += std::strlen(page->bytes + at) + 1;
    }
    // A loop, because a page can be empty after its only entry was taken back.
    while (page != nullptr && at >= page->filled.load()) {
        page = page->next.load();
        at = 0;
    }
    if (page == nullptr)
        return false;
    cursor = {page, at};
    temporary = page->bytes + at;
    name = temporary + std::strlen(temporary) + 1;
    return true;
}

// Marks everything up to and including the cursor's entry as done, so the handler leaves it alone.
// The walk resumes at `settling` instead of the first page, so cursors must be passed in the order
// next_batch_file gave them.
void settle_batch_files(NotedBatch* batch, const BatchCursor& cursor)
{
    const auto* last = static_cast<const BatchPage*>(cursor.page);
    if (last == nullptr)
        return;
    std::size_t end = cursor.at + std::strlen(last->bytes + cursor.at) + 1;
    end += std::strlen(last->bytes + end) + 1;
    BatchPage* page = batch->settling != nullptr ? batch->settling : batch->first.load();
    for (; page != nullptr; page = page->next.load()) {
        if (page == last) {
            page->settled.store(end);
            batch->settling = page;
            return;
        }
        // The cursor has already gone beyond this page, so all of its entries are settled.
        page->settled.store(page->filled.load());
    }
}

// The slot is cleared before any page is freed; in the other order a signal in between would walk
// freed memory. A batch that got no slot matches none and is just freed.
void forget_batch(NotedBatch* batch)
{
    for (std::atomic<NotedBatch*>& slot : noted_batches) {
        NotedBatch* expected = batch;
        slot.compare_exchange_strong(expected, nullptr);
    }
    BatchPage* page = batch->first.load();
    while (page != nullptr) {
        BatchPage* next = page->next.load();
        delete page;
        page = next;
    }
    delete batch;
}

// ---- Copies left behind ------------------------------------------------------------------

bool read_temporary_name(std::string_view entry, std::string& stem, long& process)
{
    std::string_view suffix = temporary_suffix;
    if (entry.size() <= suffix.size() + 2 || entry.front() != '.' ||
        entry.substr(entry.size() - suffix.size()) != suffix)
        return false;
    // The part between the stem and the suffix holds no dot, so the last dot before ".tmp" ends
    // the stem even when the name has dots itself. In ".DATA.TXT.1234-1-5f-0.tmp" it is at index
    // 9, which leaves "DATA.TXT".
    std::size_t dot = entry.rfind('.', entry.size() - suffix.size() - 1);
    if (dot == std::string_view::npos || dot < 2)
        return false;
    std::string name(entry.substr(1, dot - 1));
    process = process_of_temporary(std::string(entry), name);
    if (process == 0)
        return false;
    stem = std::move(name);
    return true;
}

bool process_has_ended(long process)
{
    return !process_runs(process);
}

int find_temporary_copies(const FileFolder& folder, std::string_view name, std::vector<TemporaryCopy>& copies)
{
    copies.clear();
    int descriptor = openat(at_folder(folder.descriptor), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return dos_result_from_errno(errno);
    // From here the directory stream owns the descriptor, and closedir closes it too.
    DIR* entries = fdopendir(descriptor);
    if (entries == nullptr) {
        close(descriptor);
        return dos_result_from_errno(errno);
    }
    while (dirent* entry = readdir(entries)) {
        std::string entry_name = entry->d_name;
        long process = process_of_temporary(entry_name, name);
        if (process == 0)
            continue;
        struct stat status { };
        // Links are not followed, and an entry that vanished since readdir or is no plain file is
        // passed over.
        if (fstatat(dirfd(entries), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        copies.push_back({entry_name, process, process_runs(process), static_cast<std::uint64_t>(status.st_size)});
    }
    closedir(entries);
    std::sort(copies.begin(), copies.end(),
              [](const TemporaryCopy& a, const TemporaryCopy& b) { return a.name < b.name; });
    return dos_ok;
}

int remove_abandoned_copies(const FileFolder& folder, std::string_view name, int& removed)
{
    removed = 0;
    std::vector<TemporaryCopy> copies;
    int result = find_temporary_copies(folder, name, copies);
    if (result != dos_ok)
        return result;
    for (const TemporaryCopy& copy : copies) {
        // A process number taken over by another program also counts as running, so such a copy is
        // kept.
        if (copy.process_running)
            continue;
        // ENOENT means the copy is gone already, which is the wanted outcome, and it is counted as
        // removed.
        if (unlinkat(at_folder(folder.descriptor), copy.name.c_str(), 0) != 0 && errno != ENOENT)
            return dos_result_from_errno(errno);
        ++removed;
    }
    return dos_ok;
}
