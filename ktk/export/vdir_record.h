// What a vdir export wrote, kept in the folder beside the cards (a hidden
// file, ".ktk-export", which khard and vdirsyncer, reading *.vcf, pass by):
// for each card a hash of its bytes and its file's stamp just after. The
// next export takes a card whose file still has that stamp as holding those
// bytes, without reading it: a card that another program changed or
// replaced since has another stamp, and is read and compared as before.
// A missing or damaged record only costs that reading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/folder_entries.h"

inline constexpr char vdir_record_name[] = ".ktk-export";

// A card as the record keeps it.
struct RecordedCard {
    std::string name;
    std::uint64_t hash = 0;  // of the bytes written into its file,
    FileStamp stamp;         // whose stamp was this just after (settled)
};

// The hash of a card's bytes that the record keeps.
std::uint64_t hash_of_card(const std::string& bytes);

// Reads the record of `folder`, its cards in the order they were written
// (the order of the records then); none where it is missing or damaged.
void read_vdir_record(const FileFolder& folder, std::vector<RecordedCard>& cards);

// Writes the record of `cards`, those with a settled stamp. Gives 0 or the
// DOS code of the failure.
int write_vdir_record(const FileFolder& folder, const std::vector<RecordedCard>& cards);
