// ---- Folding case and accents ---------------------------------------------------------
#include "ktk/text/accent_folding.h"

#include <array>

#include "ktk/text/text_codes.h"
#include "platform/codepage/cp852.h"

namespace {

// The accented letters of code page 852 by their base letter.
struct BaseLetter {
    const char* base;
    // The order matters to capital_table, which pairs the first half with the second; fold_table
    // takes the letters in any order.
    std::u32string_view letters;
};

constexpr BaseLetter base_letters[] = {
    {"a", U"áäâąăÁÄÂĄĂ"}, {"c", U"çćčÇĆČ"},   {"d", U"ďđĎĐ"},     {"e", U"éëęěÉËĘĚ"}, {"i", U"íîÍÎ"},
    {"l", U"ĺľłĹĽŁ"},     {"n", U"ńňŃŇ"},     {"o", U"óôöőÓÔÖŐ"}, {"r", U"ŕřŔŘ"},     {"s", U"śşšŚŞŠ"},
    {"t", U"ťţŤŢ"},       {"u", U"úüůűÚÜŮŰ"}, {"y", U"ýÝ"},       {"z", U"źżžŹŻŽ"},   {"ss", U"ß"},
};

// What each code page 852 byte folds to.
const std::array<std::string, 256>& fold_table()
{
    // Built on the first call and kept for the rest of the run.
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> built;
        for (int byte = 0; byte < 256; ++byte) {
            // Where char is signed, bytes from 0x80 on are negative here; they fail the A to Z
            // test and stay themselves until the groups below replace the accented ones.
            char c = static_cast<char>(byte);
            built[byte] = std::string(1, c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        for (const BaseLetter& group : base_letters) {
            for (char32_t letter : group.letters) {
                int byte = cp852_from_unicode(static_cast<wchar_t>(letter));
                // A negative result has no byte to fill and must not be used as an index.
                if (byte >= 0)
                    built[byte] = group.base;
            }
        }
        return built;
    }();
    return table;
}

// The capital of each code page 852 byte: the accented letters of each
// base letter are listed small ones first, then their capitals in the same
// order.
const std::array<char, 256>& capital_table()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> built{};
        for (int byte = 0; byte < 256; ++byte) {
            char c = static_cast<char>(byte);
            built[byte] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        for (const BaseLetter& group : base_letters) {
            // For "a" the group has 10 letters, so half is 5: á at 0 goes with Á at 5, ä at 1 with
            // Ä at 6.
            std::size_t half = group.letters.size() / 2;
            // An odd group cannot be split into pairs: "ß" alone is skipped and keeps the value
            // the first loop gave it.
            for (std::size_t i = 0; group.letters.size() % 2 == 0 && i < half; ++i) {
                int small = cp852_from_unicode(static_cast<wchar_t>(group.letters[i]));
                int capital = cp852_from_unicode(static_cast<wchar_t>(group.letters[half + i]));
                // Both letters need a byte in the code page; otherwise the small one stays as it
                // is.
                if (small >= 0 && capital >= 0)
                    built[small] = static_cast<char>(capital);
            }
        }
        return built;
    }();
    return table;
}

}  // namespace

std::string capitals_from_cp852(std::string_view cp852)
{
    const std::array<char, 256>& table = capital_table();
    std::string capitals(cp852);
    // The cast keeps the index in 0 to 255; a negative char would read outside the table. One byte
    // replaces one byte, so the length never changes.
    for (char& c : capitals)
        c = table[static_cast<unsigned char>(c)];
    return capitals;
}

std::string folded_from_cp852(std::string_view cp852)
{
    const std::array<std::string, 256>& table = fold_table();
    std::string folded;
    // A lower bound only, as each ß adds a byte: "Maß" has 3 bytes in code page 852 and folds to
    // the 4 of "mass".
    folded.reserve(cp852.size());
    for (char c : cp852)
        folded += table[static_cast<unsigned char>(c)];
    return folded;
}

bool folded_from_utf8(std::string_view utf8, std::string& folded)
{
    std::string cp852;
    char32_t missing = 0;
    // On failure `folded` keeps what it held before. Going through code page 852 lets both kinds
    // of input share one table, so their results can be compared byte by byte.
    if (!cp852_from_utf8(utf8, cp852, missing))
        return false;
    folded = folded_from_cp852(cp852);
    return true;
}

const std::array<unsigned char, 256>& byte_fold_table()
{
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> built{};
        const std::array<std::string, 256>& folds = fold_table();
        // The first character is always there: each entry starts as one character, even for byte
        // 0, and is replaced only by a base letter text that is not empty.
        for (std::size_t byte = 0; byte < built.size(); ++byte)
            built[byte] = static_cast<unsigned char>(folds[byte][0]);
        return built;
    }();
    return table;
}
