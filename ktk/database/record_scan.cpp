// ---- Records framed straight in the reader's block -------------------------------------------
#include "ktk/database/record_scan.h"

#include <algorithm>
#include <bit>

#include "book_files/database_format.h"

namespace {

constexpr std::size_t longest_line_read = 255;
constexpr std::size_t no_place = std::string_view::npos;

std::size_t group_count(std::string_view block)
{
    return (block.size() + mask_group_bytes - 1) / mask_group_bytes;
}

// The set bits of a word, by halves, quarters and bytes: std::popcount is a
// call where the processor's own instruction is not among the baseline's.
int bit_count(std::uint64_t bits)
{
    bits -= (bits >> 1) & 0x5555555555555555ULL;
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

// Makes the masks of the block from the group of `from` to its end.
void make_masks(RecordScan& scan, std::string_view block, std::size_t from)
{
    scan.masks_from = from / mask_group_bytes;
    std::size_t count = group_count(block) - scan.masks_from;
    scan.made.resize(count);
    MaskProbe none;
    compute_mask_groups(block, scan.masks_from, count, scan.probing ? scan.probe.places : none, scan.made.data());
    scan.line_ends.resize(count);
    scan.dash_starts.resize(count);
    scan.candidates.resize(count);
    scan.line_ends_before.resize(count + 1);
    std::uint32_t before = 0;
    for (std::size_t i = 0; i < count; ++i) {
        scan.line_ends[i] = scan.made[i].line_ends;
        scan.dash_starts[i] = scan.made[i].dash_starts;
        scan.candidates[i] = scan.made[i].candidates;
        scan.line_ends_before[i] = before;
        before += static_cast<std::uint32_t>(bit_count(scan.made[i].line_ends));
    }
    scan.line_ends_before[count] = before;
}

std::uint64_t bits_from(std::size_t at)
{
    return ~std::uint64_t{0} << (at % mask_group_bytes);
}

// The first place at or after `from` whose bit in `masks` is set; no_place
// when the block has none.
std::size_t next_bit(const RecordScan& scan, const std::vector<std::uint64_t>& masks, std::size_t from)
{
    std::size_t index = from / mask_group_bytes - scan.masks_from;
    if (index >= masks.size())
        return no_place;
    std::uint64_t bits = masks[index] & bits_from(from);
    while (bits == 0) {
        if (++index >= masks.size())
            return no_place;
        bits = masks[index];
    }
    return (scan.masks_from + index) * mask_group_bytes + static_cast<std::size_t>(std::countr_zero(bits));
}

// How many CRs stand before `at`, from the first group masked.
std::uint64_t line_ends_before(const RecordScan& scan, std::size_t at)
{
    std::size_t index = at / mask_group_bytes - scan.masks_from;
    if (index >= scan.line_ends.size())
        return scan.line_ends_before.back();
    std::uint64_t below = (std::uint64_t{1} << (at % mask_group_bytes)) - 1;
    return scan.line_ends_before[index] + static_cast<std::uint64_t>(bit_count(scan.line_ends[index] & below));
}

// Where the line that follows the CR at `line_end` begins: past its LF when
// one follows it.
std::size_t after_line_end(std::string_view block, std::size_t line_end)
{
    return line_end + 1 + (block[line_end + 1] == '\n' ? 1 : 0);
}

// Whether search reads a number from the separator, as
// record_number_from_separator tells, taking the forms a database holds
// without parsing them: any text of up to four characters is no number or
// one in range, and a number of up to five digits is compared.
bool separator_gives_number(std::string_view line)
{
    if (line.size() <= 6)
        return true;
    std::string_view text = line.substr(2, 6);
    bool negative = text[0] == '-';
    if (text.size() - (negative ? 1 : 0) <= 5) {
        unsigned value = 0;
        std::size_t at = negative ? 1 : 0;
        for (; at < text.size() && static_cast<unsigned>(text[at] - '0') <= 9; ++at)
            value = value * 10 + static_cast<unsigned>(text[at] - '0');
        if (at == text.size())
            return value <= (negative ? 32768U : 32767U);
    }
    std::int16_t number = 0;
    return record_number_from_separator(line, number);
}

// A record framed as the address book writes it, by the places in the block
// of its first field line and of its separator line.
struct RegularRecord {
    std::size_t start = 0;
    std::size_t separator = 0;
    std::size_t separator_end = 0;
    std::size_t next = 0;  // where the next record begins
};

// Frames the record that begins at `start`: 11 lines, none beginning with
// "-", then one that does (whatever follows, search takes it for the
// separator there). False when it is framed otherwise, or runs past the
// block (or to its very end, where an LF may still follow in the next block).
bool frame_regular(const RecordScan& scan, std::string_view block, std::size_t start, RegularRecord& found)
{
    if (block[start] == '-')
        return false;
    // The masks mark every "-" one or two bytes after a CR: one that begins
    // no line leaves the record to the lines.
    std::size_t separator = next_bit(scan, scan.dash_starts, start + 1);
    if (separator == no_place ||
        !(block[separator - 1] == '\r' || (block[separator - 1] == '\n' && block[separator - 2] == '\r')))
        return false;
    if (line_ends_before(scan, separator) - line_ends_before(scan, start) != field_count)
        return false;
    std::size_t separator_end = next_bit(scan, scan.line_ends, separator);
    if (separator_end == no_place || separator_end + 1 >= block.size())
        return false;
    if (!separator_gives_number(block.substr(separator, std::min(separator_end - separator, longest_line_read))))
        return false;
    found = {start, separator, separator_end, after_line_end(block, separator_end)};
    return true;
}

// Whether the probe's text, folded, begins at `at` (within the block: a text
// that would run past it runs past the record's fields too).
bool probe_found_at(const RecordProbe& probe, std::string_view block, std::size_t at)
{
    if (at + probe.text.size() > block.size())
        return false;
    for (std::size_t i = 0; i < probe.text.size(); ++i)
        if (probe.fold[static_cast<unsigned char>(block[at + i])] != static_cast<unsigned char>(probe.text[i]))
            return false;
    return true;
}

// Whether the probe's text begins in [from, to): `next_candidate`, the first
// candidate at or after `from` (kept from one record to the next), moves on.
bool holds_probe(const RecordScan& scan, std::string_view block, std::size_t from, std::size_t to,
                 std::size_t& next_candidate)
{
    if (next_candidate < from)
        next_candidate = next_bit(scan, scan.candidates, from);
    while (next_candidate < to) {
        if (probe_found_at(scan.probe, block, next_candidate))
            return true;
        next_candidate = next_bit(scan, scan.candidates, next_candidate + 1);
    }
    return false;
}

// Where a run of records that frame_regular frames, in which the probe finds
// nothing, stops from `start` on: at the first record that it frames
// otherwise, that runs past the block, or that may hold the probe's text.
// The same framing as frame_regular's, taken a group of masks at a time.
struct PassedRun {
    std::size_t end = 0;
    std::uint64_t records = 0;
    std::string_view last_separator;
};

PassedRun pass_records(const RecordScan& scan, std::string_view block, std::size_t start)
{
    PassedRun run{start, 0, {}};
    std::size_t next_candidate = 0;
    std::uint64_t start_rank = line_ends_before(scan, start);
    while (run.end < block.size() && block[run.end] != '-') {
        std::size_t separator = next_bit(scan, scan.dash_starts, run.end + 1);
        if (separator == no_place ||
            !(block[separator - 1] == '\r' || (block[separator - 1] == '\n' && block[separator - 2] == '\r')))
            break;
        std::uint64_t separator_rank = line_ends_before(scan, separator);
        if (separator_rank - start_rank != field_count)
            break;
        std::size_t separator_end = next_bit(scan, scan.line_ends, separator);
        if (separator_end == no_place || separator_end + 1 >= block.size())
            break;
        std::string_view line = block.substr(separator, separator_end - separator);
        if (!separator_gives_number(line.substr(0, std::min(line.size(), longest_line_read))) ||
            holds_probe(scan, block, run.end, separator, next_candidate))
            break;
        ++run.records;
        run.last_separator = line;
        run.end = after_line_end(block, separator_end);
        start_rank = separator_rank + 1;
    }
    return run;
}

[[gnu::noinline]] void assign_line(std::string& field, std::string_view line)
{
    field.assign(line.data(), line.size() < longest_line_read ? line.size() : longest_line_read);
}

// The record's lines into `record`, numbered on from the framing's count.
void give_record(const RecordScan& scan, std::string_view block, const RegularRecord& found, RecordFraming& framing,
                 FramedRecord& record)
{
    std::size_t line_start = found.start;
    std::size_t index = line_start / mask_group_bytes - scan.masks_from;
    std::uint64_t bits = scan.line_ends[index] & bits_from(line_start);
    for (std::string& field : record.fields) {
        while (bits == 0)
            bits = scan.line_ends[++index];
        std::size_t end =
            (scan.masks_from + index) * mask_group_bytes + static_cast<std::size_t>(std::countr_zero(bits));
        bits &= bits - 1;
        assign_line(field, block.substr(line_start, end - line_start));
        line_start = after_line_end(block, end);
    }
    record.first_line = framing.lines_read + 1;
    record.line_count = field_count;
    record.closing_line = framing.lines_read + field_count + 1;
    record.closing_text.assign(
        block.substr(found.separator, std::min(found.separator_end - found.separator, longest_line_read)));
    record.number = 0;
    record.number_known = record_number_from_separator(record.closing_text, record.number);
    framing.last_separator = record.closing_text;
    framing.lines_read += field_count + 1;
}

// Moves the reader and the framing past `records` records of `bytes` bytes.
void pass_over(TextFile& text, RecordFraming& framing, std::size_t bytes, std::uint64_t records,
               std::string_view last_separator)
{
    skip_block_text(text, bytes);
    framing.lines_read += records * (field_count + 1);
    framing.last_separator.assign(last_separator.substr(0, std::min(last_separator.size(), longest_line_read)));
}

}  // namespace

bool scan_block_records(RecordScan& scan, TextFile& text, RecordFraming& framing, FramedRecord& record)
{
    for (;;) {
        std::size_t position = 0;
        std::uint64_t offset = 0;
        std::string_view block = text_block_ahead(text, position, offset);
        if (block.empty())
            return false;
        if (offset != scan.masks_offset || position / mask_group_bytes < scan.masks_from) {
            scan.masks_offset = offset;
            make_masks(scan, block, position);
        }
        PassedRun run{position, 0, {}};
        if (scan.probing)
            run = pass_records(scan, block, position);
        if (run.records > 0)
            pass_over(text, framing, run.end - position, run.records, run.last_separator);
        if (run.end >= block.size())
            continue;  // on to the next block
        RegularRecord found;
        if (!frame_regular(scan, block, run.end, found))
            return false;
        give_record(scan, block, found, framing, record);
        skip_block_text(text, found.next - run.end);
        scan.record_offset = offset + run.end;
        return true;
    }
}
