// A record as the database stores it: its 11 values in the order of the
// field table, in code page 852 with the letters a to z upper-cased. With
// the one hash of ktk (FNV-1a, 64 bits), which tells records, cards and
// files apart, the values packed into one string, and a value of the input
// in its stored form.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "book_files/field_table.h"

using StoredRecord = std::array<std::string, field_count>;

// The longest value that the entry screen takes.
constexpr std::size_t longest_stored_value = 126;

// FNV-1a, 64 bits: the hash of no bytes, and the hash after more bytes.
constexpr std::uint64_t fnv1a_start = 14695981039346656037ull;
std::uint64_t add_to_fnv1a(std::uint64_t hash, std::string_view bytes);

// The hash of the 11 values, each as its length (four bytes, the lowest
// first) and its bytes, for telling whether a record or a card changed. The
// sync state keeps it, so it stays the same from one version to the next.
std::uint64_t hash_of_values(const StoredRecord& values);

// Values that differ only in the case of their letters stand for the same
// thing: the address book stores a to z upper-cased and nothing else, so a
// name typed "Ján" is stored "JáN", and goes to a phone in capitals, "JÁN"
// (capitals_from_cp852), which comes back stored as "JÁN".
//
// The hash of the values in capitals, as hash_of_values hashes values.
std::uint64_t hash_in_capitals(const StoredRecord& values);

// Whether each value of `a` is that of `b` but for the case of its letters.
bool same_but_case(std::string_view a, std::string_view b);
bool same_but_case(const StoredRecord& a, const StoredRecord& b);

// Each value of `values` that is that of `reference` but for the case of its
// letters takes the bytes of `reference`: what a card that came back from
// the server in capitals holds is the record it was written from.
void take_spelling_of(StoredRecord& values, const StoredRecord& reference);

// The 11 values in one string (each value's length in two bytes, then its
// bytes), and back.
std::string packed_values(const StoredRecord& values);
StoredRecord unpacked_values(const std::string& packed);

// The packed value at `at`, moving `at` past it; empty at the end.
std::string_view next_packed_value(const std::string& packed, std::size_t& at);

// Why one value (UTF-8) cannot be stored as it is, or empty when it can;
// `stored` gets its stored form. It cannot be for a character that code
// page 852 lacks, more than 126 characters, a "-" first (search takes the
// line for a separator) or a control character (nobody can type one into
// search).
std::string stored_value(const std::string& utf8, std::string& stored);

// Whether a stored value is one that record entry could have typed: no
// control character, none of a to z, at most 126 characters and no "-"
// first. Import --fit leaves such a value as it is.
bool is_fitted_already(const std::string& cp852);
