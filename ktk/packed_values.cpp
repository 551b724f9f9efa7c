// ---- The 11 values of a record packed into one string ---------------------------------------
#include "ktk/sync_state.h"

namespace {

// The most bytes a packed value holds: far more than a record's line.
constexpr std::size_t longest_value = 0xFFFF;

}  // namespace

std::string packed_values(const StoredRecord& values)
{
    std::size_t size = 0;
    for (const std::string& value : values)
        size += 2 + value.size();
    std::string packed;
    packed.reserve(size);
    for (const std::string& value : values) {
        std::size_t length = value.size() < longest_value ? value.size() : longest_value;
        packed.push_back(static_cast<char>(length >> 8));
        packed.push_back(static_cast<char>(length & 0xFF));
        packed.append(value, 0, length);
    }
    return packed;
}

std::string_view next_packed_value(const std::string& packed, std::size_t& at)
{
    if (at + 2 > packed.size())
        return {};
    std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(packed[at])) << 8 |
                         static_cast<unsigned char>(packed[at + 1]);
    std::string_view value = std::string_view(packed).substr(at + 2, length);
    at += 2 + value.size();
    return value;
}

StoredRecord unpacked_values(const std::string& packed)
{
    StoredRecord values;
    std::size_t at = 0;
    for (std::string& value : values)
        value = next_packed_value(packed, at);
    return values;
}
