// ---- A server's card spelt as the values agreed on ---------------------------------------------
#include "ktk/sync/card_spelling.h"

#include <array>
#include <vector>

#include "ktk/text/accent_folding.h"

namespace {

constexpr std::size_t most_choices = 12;  // 4,096 spellings of one value at most

// The small letter of each accented capital of code page 852 (0 for a byte
// that is none).
const std::array<char, 256>& small_letters()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> built{};
        for (int byte = 128; byte < 256; ++byte) {
            std::string capital = capitals_from_cp852(std::string(1, static_cast<char>(byte)));
            if (static_cast<unsigned char>(capital[0]) != byte)
                built[static_cast<unsigned char>(capital[0])] = static_cast<char>(byte);
        }
        return built;
    }();
    return table;
}

// `value` with a spelling of its accented capitals whose print is `print`;
// false (and `value` as it was) where none has it.
bool respelt(std::string& value, int print)
{
    const std::array<char, 256>& small = small_letters();
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < value.size(); ++i)
        if (small[static_cast<unsigned char>(value[i])] != 0)
            places.push_back(i);
    if (places.empty() || places.size() > most_choices)
        return false;
    std::string tried = value;
    for (std::uint32_t choice = 1; choice < (1U << places.size()); ++choice) {
        for (std::size_t k = 0; k < places.size(); ++k) {
            char capital = value[places[k]];
            tried[places[k]] = (choice >> k & 1U) != 0 ? small[static_cast<unsigned char>(capital)] : capital;
        }
        if (print_of_value(tried) == print) {
            value = tried;
            return true;
        }
    }
    return false;
}

}  // namespace

void respell_by_print(StoredRecord& values, const ValuePrint& print)
{
    for (int field = 0; field < field_count; ++field) {
        int agreed = print[static_cast<std::size_t>(field)];
        if (print_of_value(values[field]) != agreed)
            respelt(values[field], agreed);
    }
}
