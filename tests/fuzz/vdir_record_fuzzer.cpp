// Fuzz target: the reader of the record that a vdir export keeps beside its
// cards (.ktk-export), which any program may have written, on any bytes.
//
// Input: the bytes of the record file. Every card read must have a name and
// a settled stamp; written out and read back, the cards must come back the
// same, and written again, byte for byte the same file.
#include <cstdint>
#include <string>
#include <vector>

#include "ktk/export/vdir_record.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool same_cards(const std::vector<RecordedCard>& first, const std::vector<RecordedCard>& second)
{
    if (first.size() != second.size())
        return false;
    for (std::size_t at = 0; at < first.size(); ++at) {
        const RecordedCard& one = first[at];
        const RecordedCard& other = second[at];
        if (one.name != other.name || one.hash != other.hash || !same_stamp(one.stamp, other.stamp) ||
            one.stamp.settled != other.stamp.settled)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    EmptyFolder folder;
    write_bytes(vdir_record_name, std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<RecordedCard> cards;
    read_vdir_record(FileFolder{}, cards);
    for (const RecordedCard& card : cards)
        check(!card.name.empty() && card.stamp.settled, "a card read without a name or a settled stamp");
    check(write_vdir_record(FileFolder{}, cards) == 0, "the record of the cards read could not be written");
    std::optional<std::string> written = read_bytes(vdir_record_name);
    check(written.has_value(), "the record written cannot be read");
    std::vector<RecordedCard> back;
    read_vdir_record(FileFolder{}, back);
    check(same_cards(cards, back), "the cards written and read back differ");
    check(write_vdir_record(FileFolder{}, back) == 0, "the record read back could not be written");
    check_equal(*written, read_bytes(vdir_record_name).value_or(""), "the record written twice differs");
    return 0;
}
