// Fuzz target: the reader of ktk sync's state file (FILE.ktk.sync) on any
// lines.
//
// Input: the bytes of a state file, cut into lines at each CR LF. A state
// that is taken must be written out and read back to the same text, with
// each entry's agreed values as they were read; one that is refused must
// say why and at which line.
#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = lines_of(text);
    SyncState state;
    std::string why;
    std::uint64_t bad_line = 0;
    if (!sync_state_from_lines(lines, state, why, bad_line)) {
        check(!why.empty(), "a refusal without its reason");
        check(bad_line >= 1 && bad_line <= (lines.empty() ? 1 : lines.size()), "a refusal at no line of the file");
        return 0;
    }
    std::string written = sync_state_text(state);
    SyncState back;
    check(sync_state_from_lines(lines_of(written), back, why, bad_line), "a state written that its reader refuses");
    check_equal(written, sync_state_text(back), "the state written, read back and written again");
    check(back.entries.size() == state.entries.size(), "entries lost on the way back");
    for (std::size_t e = 0; e < state.entries.size(); ++e) {
        StoredRecord values = unpacked_values(state.entries[e].base);
        check(packed_values(values) == state.entries[e].base, "agreed values that do not pack as they were read");
        check(unpacked_values(back.entries[e].base) == values, "agreed values changed on the way back");
    }
    return 0;
}
