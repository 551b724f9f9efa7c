// ---- Masks of a database's text, 64 bytes at a time -----------------------------------------
#include "ktk/database/line_masks.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Turns stretches of a text into 64-bit masks that mark CRs, dashes that may begin a line, and
// places where a probe's bytes stand. compute_mask_groups picks the widest instructions that are
// both asked for and present, and hands each group either to a vector routine or, near the ends of
// the text, to bytewise_group. The bytewise code spells out the rules byte by byte, and the vector
// code must give the same bits, so a change to one needs the same change in the other. No group
// depends on another's result, so a caller may ask for any range.
bool may_start_line(std::string_view text, std::size_t at)
{
    // This is wider than "first on a line": in CR, "X", "-" the dash counts too, so a caller must
    // still look at the bytes before it.
    return at == 0 || text[at - 1] == '\r' || (at >= 2 && text[at - 2] == '\r');
}

bool stands_at(std::string_view text, std::size_t at, const std::string& bytes)
{
    // Past the end of the text nothing stands, so a probe that reaches beyond it gives no
    // candidate.
    return at < text.size() && bytes.find(text[at]) != std::string::npos;
}

bool is_candidate(std::string_view text, std::size_t at, const MaskProbe& probe)
{
    // An empty second has to be let through by name, because stands_at finds nothing in an empty
    // set of bytes.
    return !probe.first.empty() && stands_at(text, at + probe.first_at, probe.first) &&
           (probe.second.empty() || stands_at(text, at + probe.second_at, probe.second));
}

MaskGroup bytewise_group(std::string_view text, std::size_t group, const MaskProbe& probe)
{
    MaskGroup masks;
    std::size_t base = group * mask_group_bytes;
    // The last group may be short; its bits past the text stay 0, and a group wholly past the text
    // gets empty masks.
    std::size_t end = std::min(text.size(), base + mask_group_bytes);
    for (std::size_t at = base; at < end; ++at) {
        // The 1 is 64 bits wide because the shift goes up to 63.
        std::uint64_t bit = std::uint64_t{1} << (at - base);
        if (text[at] == '\r')
            masks.line_ends |= bit;
        if (text[at] == '-' && may_start_line(text, at))
            masks.dash_starts |= bit;
        if (is_candidate(text, at, probe))
            masks.candidates |= bit;
    }
    return masks;
}

#if defined(__SSE2__) || defined(__x86_64__)

// The masks of the group at `at` (two bytes before it readable) from the
// marks of its CRs and dashes: a dash may start a line one byte after a CR
// (a CR alone ends the line) or two (CR LF).
MaskGroup line_masks(const char* at, std::uint64_t crs, std::uint64_t dashes)
{
    // Shifting moves each CR's mark to the byte after it. Bit 0 then has to come from the byte
    // before the group, which crs does not cover.
    std::uint64_t cr_before = (crs << 1) | (at[-1] == '\r' ? 1 : 0);
    // Two bits come from before the group here. With a CR as the last byte of the group before, an
    // LF at bit 0 and a dash at bit 1, at[-1] sets the value 2, which is bit 1, and the dash is
    // marked.
    std::uint64_t cr_two_before = (crs << 2) | (at[-1] == '\r' ? 2 : 0) | (at[-2] == '\r' ? 1 : 0);
    MaskGroup masks;
    masks.line_ends = crs;
    masks.dash_starts = dashes & (cr_before | cr_two_before);
    return masks;
}

#endif

#if defined(__SSE2__)

// The 64 bytes from `at`, in four pieces of 16.
struct Bytes64 {
    __m128i pieces[4];
};

Bytes64 load_64(const char* at)
{
    Bytes64 bytes;
    for (std::size_t i = 0; i < 4; ++i)
        bytes.pieces[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
    return bytes;
}

std::uint64_t mask_of(const __m128i (&marks)[4])
{
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i)
        mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(marks[i]))) << (16 * i);
    return mask;
}

std::uint64_t equal_bits(const Bytes64& bytes, char byte)
{
    __m128i wanted = _mm_set1_epi8(byte);
    __m128i marks[4];
    for (int i = 0; i < 4; ++i)
        marks[i] = _mm_cmpeq_epi8(bytes.pieces[i], wanted);
    return mask_of(marks);
}

std::uint64_t any_of_bits(const char* at, const std::string& bytes)
{
    Bytes64 loaded = load_64(at);
    // The marks start at zero and gather one comparison for each wanted byte, so an empty set
    // marks nothing.
    __m128i marks[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    for (char byte : bytes) {
        __m128i wanted = _mm_set1_epi8(byte);
        for (int i = 0; i < 4; ++i)
            marks[i] = _mm_or_si128(marks[i], _mm_cmpeq_epi8(loaded.pieces[i], wanted));
    }
    return mask_of(marks);
}

// A group with two bytes before it and every probed byte inside the text.
MaskGroup vector_group(std::string_view text, std::size_t group, const MaskProbe& probe)
{
    const char* at = text.data() + group * mask_group_bytes;
    Bytes64 bytes = load_64(at);
    std::uint64_t crs = equal_bits(bytes, '\r');
    std::uint64_t dashes = equal_bits(bytes, '-');
    MaskGroup masks = line_masks(at, crs, dashes);
    if (!probe.first.empty()) {
        // Loading from at + first_at makes bit i stand for the place i and not for the byte found.
        // With first_at 2 and a wanted byte at 130, group 2, which begins at 128, gets bit 0.
        masks.candidates = any_of_bits(at + probe.first_at, probe.first);
        // An empty second must not reach the &=, as its mask of 0 would clear every candidate.
        // With no candidates left, the second load can change nothing and is skipped.
        if (!probe.second.empty() && masks.candidates != 0)
            masks.candidates &= any_of_bits(at + probe.second_at, probe.second);
    }
    return masks;
}

#endif

#if defined(__x86_64__)

// The same with the 32-byte vectors of AVX2, where the processor has them:
// half the instructions for the bytes that every find and export reads.
[[gnu::target("avx2")]] std::uint64_t wide_mask(__m256i low, __m256i high)
{
    // The step through 32 unsigned bits matters: a mark on byte 31 makes the int negative, and
    // widening it directly would set bits 32 to 63 as well.
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(low))) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

// The attribute allows AVX2 in this function alone, so the rest of the file still builds for the
// baseline. Its callers must have made sure that the processor has AVX2.
[[gnu::target("avx2")]] std::uint64_t wide_any_of_bits(const char* at, const std::string& bytes)
{
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    __m256i low_marks = _mm256_setzero_si256();
    __m256i high_marks = _mm256_setzero_si256();
    for (char byte : bytes) {
        __m256i wanted = _mm256_set1_epi8(byte);
        low_marks = _mm256_or_si256(low_marks, _mm256_cmpeq_epi8(low, wanted));
        high_marks = _mm256_or_si256(high_marks, _mm256_cmpeq_epi8(high, wanted));
    }
    return wide_mask(low_marks, high_marks);
}

[[gnu::target("avx2")]] MaskGroup wide_group(std::string_view text, std::size_t group, const MaskProbe& probe)
{
    const char* at = text.data() + group * mask_group_bytes;
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    __m256i cr = _mm256_set1_epi8('\r');
    __m256i dash = _mm256_set1_epi8('-');
    std::uint64_t crs = wide_mask(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr));
    std::uint64_t dashes = wide_mask(_mm256_cmpeq_epi8(low, dash), _mm256_cmpeq_epi8(high, dash));
    MaskGroup masks = line_masks(at, crs, dashes);
    if (!probe.first.empty()) {
        masks.candidates = wide_any_of_bits(at + probe.first_at, probe.first);
        if (!probe.second.empty() && masks.candidates != 0)
            masks.candidates &= wide_any_of_bits(at + probe.second_at, probe.second);
    }
    return masks;
}

[[gnu::target("avx2")]] void wide_groups(std::string_view text, std::size_t first_group, std::size_t count,
                                         const MaskProbe& probe, std::size_t reach, MaskGroup* groups)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t group = first_group + i;
        std::size_t base = group * mask_group_bytes;
        // Group 0 goes bytewise, having no two bytes before it. With a reach of 67 and a text of
        // 200 bytes, group 2 ends its loads at 195 and takes the vectors, while group 3 would need
        // 259 and goes bytewise.
        groups[i] = base >= 2 && base + reach <= text.size() ? wide_group(text, group, probe)
                                                             : bytewise_group(text, group, probe);
    }
}

#endif

void bytewise_groups(std::string_view text, std::size_t first_group, std::size_t count, const MaskProbe& probe,
                     MaskGroup* groups)
{
    for (std::size_t i = 0; i < count; ++i)
        groups[i] = bytewise_group(text, first_group + i, probe);
}

}  // namespace

MaskVectors best_mask_vectors()
{
#if defined(__x86_64__)
    // The processor is asked once, and the answer is kept for later calls.
    static const MaskVectors best = __builtin_cpu_supports("avx2") != 0 ? MaskVectors::wide : MaskVectors::narrow;
    return best;
#elif defined(__SSE2__)
    return MaskVectors::narrow;
#else
    return MaskVectors::bytes;
#endif
}

void compute_mask_groups(std::string_view text, std::size_t first_group, std::size_t count, const MaskProbe& probe,
                         MaskGroup* groups, MaskVectors vectors)
{
    // The vector loads reach two bytes before a group and the probe's bytes
    // past its end.
    std::size_t reach = mask_group_bytes + std::max(probe.first_at, probe.second.empty() ? 0 : probe.second_at);
#if defined(__x86_64__)
    // The processor is checked even when the caller asks for wide, since AVX2 instructions would
    // fault without it. Such a request falls through to the 16-byte vectors below.
    if (vectors == MaskVectors::wide && best_mask_vectors() == MaskVectors::wide) {
        wide_groups(text, first_group, count, probe, reach, groups);
        return;
    }
#endif
#if defined(__SSE2__)
    if (vectors != MaskVectors::bytes) {
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t group = first_group + i;
            std::size_t base = group * mask_group_bytes;
            // The same bounds as in wide_groups, as these loads cover the same 64 bytes in smaller
            // pieces.
            groups[i] = base >= 2 && base + reach <= text.size() ? vector_group(text, group, probe)
                                                                 : bytewise_group(text, group, probe);
        }
        return;
    }
#endif
    // Reached when bytes is asked for; a build with neither set of vectors comes here whatever was
    // asked.
    bytewise_groups(text, first_group, count, probe, groups);
}
