// ---- The probe of ktk find --------------------------------------------------------------------
#include "ktk/commands/find_probe.h"

#include <string_view>

#include "ktk/text/accent_folding.h"

namespace {

// The longest piece of the words without "s".
std::string_view longest_piece(const std::vector<std::string>& words)
{
    std::string_view longest;
    for (std::string_view word : words) {
        // Each turn takes the text before the next "s" and drops it together with that "s".
        // "pressburg" gives "pre", then an empty piece, then "burg", which is the longest.
        while (!word.empty()) {
            std::size_t s = word.find('s');
            std::string_view piece = word.substr(0, s);
            // On equal lengths the earlier piece stays. The piece is a view into `words`, so it is
            // valid only as long as they are.
            if (piece.size() > longest.size())
                longest = piece;
            word.remove_prefix(s == std::string_view::npos ? word.size() : s + 1);
        }
    }
    return longest;
}

// The bytes that fold to `folded`.
std::string bytes_folding_to(char folded)
{
    const std::array<unsigned char, 256>& fold = byte_fold_table();
    std::string bytes;
    // Goes through the fold table backwards: every byte value whose entry is the wanted character
    // is collected, so the result can hold several bytes, such as both cases of a letter.
    for (std::size_t byte = 0; byte < fold.size(); ++byte)
        if (fold[byte] == static_cast<unsigned char>(folded))
            bytes.push_back(static_cast<char>(byte));
    return bytes;
}

// The place of the piece that the fewest bytes fold to, other than `besides`.
std::size_t rarest_place(std::string_view piece, std::size_t besides)
{
    std::size_t best = std::string_view::npos;
    std::size_t fewest = 0;
    for (std::size_t at = 0; at < piece.size(); ++at) {
        std::size_t count = bytes_folding_to(piece[at]).size();
        // The first place allowed is taken whatever its count, later ones only with a smaller
        // count, so ties go to the earliest. When `besides` is the only place, npos is returned.
        if (at != besides && (best == std::string_view::npos || count < fewest)) {
            best = at;
            fewest = count;
        }
    }
    return best;
}

}  // namespace

bool probe_for_words(const std::vector<std::string>& words, RecordProbe& probe)
{
    std::string_view piece = longest_piece(words);
    if (piece.empty())
        return false;
    probe = RecordProbe{};
    probe.text = piece;
    probe.fold = byte_fold_table();
    // The piece is not empty and npos excludes no place, so `first` is a valid index.
    std::size_t first = rarest_place(piece, std::string_view::npos);
    probe.places.first_at = first;
    probe.places.first = bytes_folding_to(piece[first]);
    std::size_t second = rarest_place(piece, first);
    // A piece of one character has no second place; the second half of the probe then stays as
    // RecordProbe{} made it.
    if (second != std::string_view::npos) {
        probe.places.second_at = second;
        probe.places.second = bytes_folding_to(piece[second]);
    }
    return true;
}

RecordProbe probe_finding_nothing()
{
    RecordProbe probe;
    probe.fold = byte_fold_table();
    return probe;
}
