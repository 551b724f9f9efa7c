// Fuzz target: the readers of ktk sync's files beside the database, the
// state (FILE.ktk.sync, of either form) and the settings
// (FILE.ktk.sync-settings), on any lines.
//
// Input: the bytes of a file, cut into lines at each CR LF; one whose first
// line is the settings' header is read as settings, any other as a state. A
// file that is taken must be written out (a state in its second form) and
// read back to the same text, each state entry keeping what the state keeps
// of it (its place, href, UID, the hashes of its version and values, its
// print, its agreed values where the file holds them); one that is refused
// must say why and at which line.
#include <cstdint>
#include <string>
#include <vector>

#include "ktk/sync_state/sync_settings.h"
#include "ktk/sync_state/sync_state.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::vector<std::string> lines_of(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string_view::npos; end = text.find("\r\n", start)) {
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

void check_refusal(bool taken, const std::string& why, std::uint64_t bad_line, const std::vector<std::string>& lines)
{
    if (taken)
        return;
    check(!why.empty(), "a refusal without its reason");
    check(bad_line >= 1 && bad_line <= (lines.empty() ? 1 : lines.size()), "a refusal at no line of the file");
}

void check_settings(const std::vector<std::string>& lines)
{
    SyncSettings settings, back;
    std::string why;
    std::uint64_t bad_line = 0;
    bool taken = sync_settings_from_lines(lines, settings, why, bad_line);
    check_refusal(taken, why, bad_line, lines);
    if (!taken)
        return;
    std::string written = sync_settings_text(settings);
    check(sync_settings_from_lines(lines_of(written), back, why, bad_line),
          "settings written that their reader refuses");
    check(back == settings, "settings changed on the way back");
}

void check_same_entry(const SyncEntry& read, const SyncEntry& back)
{
    check(read.state == back.state && read.position == back.position, "an entry's place or state changed");
    check(read.uid == back.uid && read.href == back.href, "an entry's UID or href changed");
    check(etag_hash_of(read) == etag_hash_of(back), "an entry's version changed");
    check(read.record_hash == back.record_hash && read.card_hash == back.card_hash, "an entry's hashes changed");
    check(base_hash_of(read) == base_hash_of(back) && base_print_of(read) == base_print_of(back),
          "the hash or print of an entry's agreed values changed");
    check(state_keeps_values(read) == state_keeps_values(back), "agreed values kept once and not again");
    if (state_keeps_values(read)) {
        StoredRecord values = unpacked_values(read.base);
        check(packed_values(values) == read.base, "agreed values that do not pack as they were read");
        check(unpacked_values(back.base) == values, "agreed values changed on the way back");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = lines_of(text);
    if (!lines.empty() && lines[0] == sync_settings_header) {
        check_settings(lines);
        return 0;
    }
    SyncState state;
    std::string why;
    std::uint64_t bad_line = 0;
    bool taken = sync_state_from_lines(lines, state, why, bad_line);
    check_refusal(taken, why, bad_line, lines);
    if (!taken)
        return 0;
    std::string written = sync_state_text(state);
    SyncState back;
    check(sync_state_from_lines(lines_of(written), back, why, bad_line), "a state written that its reader refuses");
    check_equal(written, sync_state_text(back), "the state written, read back and written again");
    check(back.entries.size() == state.entries.size(), "entries lost on the way back");
    check(back.merged.size() == state.merged.size(), "merged cards lost on the way back");
    for (std::size_t m = 0; m < state.merged.size(); ++m)
        check(back.merged[m].href == state.merged[m].href && back.merged[m].into == state.merged[m].into,
              "a merged card changed on the way back");
    check(back.book == state.book && back.token == state.token && back.url == state.url,
          "settings changed on the way back");
    for (std::size_t e = 0; e < state.entries.size(); ++e)
        check_same_entry(state.entries[e], back.entries[e]);
    return 0;
}
