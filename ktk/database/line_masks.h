// Masks of a database's text, 64 bytes to a group, one bit a byte, for
// framing many records at once: the CRs that end lines, the "-" that may
// begin a line (a separator, as search takes it), and the places where a
// probe's bytes stand, so that find looks closer only there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::size_t mask_group_bytes = 64;

// Two places of a text that find looks for, and the bytes that may stand at
// each: a place in the text is a candidate where a byte of `first` stands
// `first_at` bytes after it and one of `second` stands `second_at` after it.
// Without `first` no place is a candidate.
struct MaskProbe {
    std::string first;
    std::size_t first_at = 0;
    std::string second;  // empty: only the first place is looked at
    std::size_t second_at = 0;
};

struct MaskGroup {
    std::uint64_t line_ends = 0;    // CR
    std::uint64_t dash_starts = 0;  // "-" one or two bytes after a CR: first on a line, if after a CR or its LF
    std::uint64_t candidates = 0;   // places where the probe's bytes stand
};

// The instructions the masks are made with: a byte at a time, or vectors of
// 16 bytes (SSE2) or of 32 (AVX2) where the build and the processor have
// them; each gives the same masks.
enum class MaskVectors { bytes, narrow, wide };

// The widest that this processor has.
MaskVectors best_mask_vectors();

// The masks of the groups [first_group, first_group + count) of `text`: bit i
// of group g stands for byte 64 g + i. The text's first byte counts as
// beginning a line; bytes past the text are none of these, and a candidate
// needs its probed bytes inside the text.
void compute_mask_groups(std::string_view text, std::size_t first_group, std::size_t count, const MaskProbe& probe,
                         MaskGroup* groups, MaskVectors vectors = best_mask_vectors());
