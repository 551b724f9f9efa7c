// Fuzz target: ktk's vCard reader on any bytes.
//
// Input: the bytes of a vCard file; an input that begins with "REPEAT" and a
// byte N stands for a file of N MiB (at most 4): the first line after those
// 7 bytes, then the rest repeated to fill it, so that a small input stands
// for a large file. Reading must
// end, within the fuzzer's memory limits whatever the file's size, and every
// contact it gives must be storable as record entry stores it: 11 values of
// at most 126 characters, none with a line end or a letter a to z; stored in
// a database, they must frame into the same records, in which check finds
// nothing wrong. Written out again as vCards by ktk's writer (which writes
// every letter in capitals) and read back, the contacts must come back the
// same, in capitals.
#include <cstdint>
#include <string>

#include "ktk/formats/vcard_writer.h"
#include "ktk/text/accent_folding.h"
#include "ktk/text/messages.h"
#include "tests/fuzz/stored_records.h"

namespace {

constexpr std::string_view repeat_mark = "REPEAT";
constexpr std::size_t most_mebibytes = 4;

std::string file_of(std::string_view input)
{
    if (input.size() <= repeat_mark.size() + 1 || input.substr(0, repeat_mark.size()) != repeat_mark)
        return std::string(input);
    std::size_t mebibytes = static_cast<unsigned char>(input[repeat_mark.size()]) % (most_mebibytes + 1);
    std::string_view rest = input.substr(repeat_mark.size() + 1);
    std::size_t line_end = rest.find('\n');
    std::size_t head = line_end == std::string_view::npos ? rest.size() : line_end + 1;
    std::string file(rest.substr(0, head));
    std::string_view piece = rest.substr(head);
    if (piece.empty())
        return file;
    file.reserve((mebibytes << 20) + piece.size());
    while (file.size() < mebibytes << 20)
        file += piece;
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    silence_messages();
    EmptyFolder folder;
    write_bytes("in.vcf", file_of(std::string_view(reinterpret_cast<const char*>(data), size)));
    bool whole = false;
    std::vector<StoredRecord> records = read_stored("vcard", "in.vcf", whole);
    if (!whole)
        return 0;
    std::string again;
    std::vector<StoredRecord> in_capitals(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        check_storable(records[i]);
        append_vcard(again, records[i]);
        for (std::size_t field = 0; field < records[i].size(); ++field)
            in_capitals[i][field] = capitals_from_cp852(records[i][field]);
    }
    check_framing(records);
    write_bytes("again.vcf", again);
    std::vector<StoredRecord> back = read_stored("vcard", "again.vcf", whole);
    check_read_back(in_capitals, back, whole);
    return 0;
}
