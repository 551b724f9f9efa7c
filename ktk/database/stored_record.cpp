// ---- Records as stored: their hash, their packed values, a value's stored form ----------------
#include "ktk/database/stored_record.h"

#include "book_files/database_format.h"
#include "ktk/text/accent_folding.h"
#include "ktk/text/text_codes.h"

namespace {

// The most bytes a packed value holds: far more than a record's line.
constexpr std::size_t longest_packed_value = 0xFFFF;

}  // namespace

// Feeding bytes in pieces gives the same hash as feeding them at once, which hash_of_values relies
// on when it chains length and value. Empty input returns the hash unchanged.
std::uint64_t add_to_fnv1a(std::uint64_t hash, std::string_view bytes)
{
    for (char c : bytes) {
        // Where char is signed, byte 0x82 without the cast would widen to 0xFFFFFFFFFFFFFF82 and
        // change the upper bits as well, giving another hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::uint64_t hash_of_values(const StoredRecord& values)
{
    std::uint64_t hash = fnv1a_start;
    for (const std::string& value : values) {
        // The length goes in before the bytes so that "AB", "C" and "A", "BC" hash differently.
        // Shifts fix the byte order, whatever that of the machine.
        const char length[4] = {static_cast<char>(value.size()), static_cast<char>(value.size() >> 8),
                                static_cast<char>(value.size() >> 16), static_cast<char>(value.size() >> 24)};
        hash = add_to_fnv1a(add_to_fnv1a(hash, std::string_view(length, sizeof length)), value);
    }
    return hash;
}

// Records that same_but_case takes for equal get equal hashes here, since both compare the values
// through capitals_from_cp852.
std::uint64_t hash_in_capitals(const StoredRecord& values)
{
    StoredRecord capitals;
    for (int field = 0; field < field_count; ++field)
        capitals[field] = capitals_from_cp852(values[field]);
    return hash_of_values(capitals);
}

bool same_but_case(std::string_view a, std::string_view b)
{
    // The cheap tests come first: capitals are made only for values of equal length whose bytes
    // differ.
    return a == b || (a.size() == b.size() && capitals_from_cp852(a) == capitals_from_cp852(b));
}

bool same_but_case(const StoredRecord& a, const StoredRecord& b)
{
    for (int field = 0; field < field_count; ++field)
        if (!same_but_case(a[field], b[field]))
            return false;
    return true;
}

void take_spelling_of(StoredRecord& values, const StoredRecord& reference)
{
    for (int field = 0; field < field_count; ++field)
        if (same_but_case(values[field], reference[field]))
            values[field] = reference[field];
}

std::string packed_values(const StoredRecord& values)
{
    std::size_t size = 0;
    for (const std::string& value : values)
        size += 2 + value.size();
    std::string packed;
    packed.reserve(size);
    for (const std::string& value : values) {
        // Two bytes can state no length above 65535, so a longer value is cut to that, and the
        // length written is that of the cut value.
        std::size_t length = value.size() < longest_packed_value ? value.size() : longest_packed_value;
        // High byte first, unlike the lengths in hash_of_values: 300 bytes are written as 0x01
        // 0x2C.
        packed.push_back(static_cast<char>(length >> 8));
        packed.push_back(static_cast<char>(length & 0xFF));
        packed.append(value, 0, length);
    }
    return packed;
}

// The view points into `packed`, so it holds only while that string lives unchanged. At the end
// `at` stays put, whereas a stored empty value also gives an empty view but moves `at` by 2.
std::string_view next_packed_value(const std::string& packed, std::size_t& at)
{
    if (at + 2 > packed.size())
        return {};
    std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(packed[at])) << 8 |
                         static_cast<unsigned char>(packed[at + 1]);
    // When the string ends before the stated length, substr gives what is left, and `at` then
    // moves by that much, so it never passes the end.
    std::string_view value = std::string_view(packed).substr(at + 2, length);
    at += 2 + value.size();
    return value;
}

StoredRecord unpacked_values(const std::string& packed)
{
    StoredRecord values;
    std::size_t at = 0;
    // A string that ends early leaves the remaining values empty; bytes after the last field are
    // ignored.
    for (std::string& value : values)
        value = next_packed_value(packed, at);
    return values;
}

// The checks run on the converted bytes, so an accented letter counts as one towards the length. A
// refusal after the conversion leaves `stored` filled but not yet upper-cased.
std::string stored_value(const std::string& utf8, std::string& stored)
{
    char32_t missing = 0;
    if (!cp852_from_utf8(utf8, stored, missing))
        return missing == 0xFFFD ? std::string("the value is not UTF-8 (--encoding names the file's character set)")
                                 : describe_character(missing) + " is not in code page 852";
    if (stored.size() > longest_stored_value)
        return std::to_string(stored.size()) + " characters; the address book takes at most 126";
    // A line that begins with "-" closes a record for search, and a control
    // character is nothing search can be given to find.
    if (!stored.empty() && stored[0] == '-')
        return "the value begins with \"-\", so the address book would take it for a separator line";
    for (char c : stored)
        if (static_cast<unsigned char>(c) < 0x20)
            return "the value holds the control character " + describe_character(static_cast<unsigned char>(c)) +
                   ", which the address book cannot show or find";
    upper_case_stored(stored);
    return {};
}

bool is_fitted_already(const std::string& cp852)
{
    if (cp852.size() > longest_stored_value || (!cp852.empty() && cp852[0] == '-'))
        return false;
    for (char c : cp852) {
        auto byte = static_cast<unsigned char>(c);
        // Only plain a to z count as lower case: an accented small letter passes, as storing
        // leaves it alone. An empty value passes too.
        if (byte < 0x20 || byte == 0x7F || (c >= 'a' && c <= 'z'))
            return false;
    }
    return true;
}
