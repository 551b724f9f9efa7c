// ---- Counter <-> text -----------------------------------------------------------
#include "book_files/counter_text.h"

namespace {

int digit_value(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    return value < base ? value : -1;
}

enum class Parsed { number, not_a_number, out_of_range };

Parsed parse_count(std::string_view text, long& value)
{
    std::size_t position = 0;
    while (position < text.size() && text[position] == ' ')
        ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    int base = 10;
    if (position < text.size() && text[position] == '$') {
        base = 16;
        ++position;
    }
    if (position == text.size())
        return Parsed::not_a_number;
    // Past 32768 the magnitude is out of range whatever follows; it stops
    // growing there so that no length of digits can overflow it.
    long magnitude = 0;
    for (; position < text.size(); ++position) {
        int digit = digit_value(text[position], base);
        if (digit < 0)
            return Parsed::not_a_number;
        if (magnitude <= 32768)
            magnitude = magnitude * base + digit;
    }
    value = negative ? -magnitude : magnitude;
    return value < -32768 || value > 32767 ? Parsed::out_of_range : Parsed::number;
}

}  // namespace

std::int16_t count_from_text(std::string_view text)
{
    long value = 0;
    return parse_count(text, value) == Parsed::number ? static_cast<std::int16_t>(value) : std::int16_t{0};
}

bool count_text_out_of_range(std::string_view text)
{
    long value = 0;
    return parse_count(text, value) == Parsed::out_of_range;
}

bool count_unless_out_of_range(std::string_view text, std::int16_t& count)
{
    long value = 0;
    Parsed parsed = parse_count(text, value);
    if (parsed == Parsed::out_of_range)
        return false;
    count = parsed == Parsed::number ? static_cast<std::int16_t>(value) : std::int16_t{0};
    return true;
}

bool is_count_text(std::string_view text)
{
    long value = 0;
    return parse_count(text, value) != Parsed::not_a_number;
}

std::string text_from_count(std::int16_t count)
{
    return std::to_string(count);
}
