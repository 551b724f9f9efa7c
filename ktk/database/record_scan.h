// Records framed straight in the reader's block: a record as the address
// book writes it (11 field lines, none beginning with "-", then a separator
// whose number search reads) is found by the masks of its bytes, without
// taking its lines one by one; with a probe, such records in which the probe
// finds nothing are passed over without being copied at all. Any other
// record is left to the line-by-line framing, which gives every record as
// search frames it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "book_files/record_framing.h"
#include "ktk/database/line_masks.h"
#include "platform/dos_files/dos_files.h"

// What find looks for: `text` (each byte folded through `fold`) must stand
// in a field line of a record; `places` finds where it may begin.
struct RecordProbe {
    MaskProbe places;
    std::string text;
    std::array<unsigned char, 256> fold{};
};

struct RecordScan {
    bool probing = false;
    RecordProbe probe;
    // The masks of the block being framed, for its groups from `masks_from`
    // on, of the block that begins at `masks_offset` in the file; with how
    // many CRs the groups before each hold.
    std::uint64_t masks_offset = UINT64_MAX;
    std::size_t masks_from = 0;
    std::vector<std::uint64_t> line_ends;
    std::vector<std::uint64_t> dash_starts;
    std::vector<std::uint64_t> candidates;
    std::vector<std::uint32_t> line_ends_before;
    std::vector<MaskGroup> made;      // room to make them in
    std::uint64_t record_offset = 0;  // where the first field line of the record last given begins
};

// From the reader's position, between two records: passes over the records
// framed as the address book writes them in which the probe finds nothing,
// and gives the next such record in `record` (true), or stops before the
// next record that is framed otherwise, or runs past the block, or at the end
// of the text (false: the line-by-line framing reads on from there).
bool scan_block_records(RecordScan& scan, TextFile& text, RecordFraming& framing, FramedRecord& record);
