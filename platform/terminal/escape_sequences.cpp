// ---- One key's bytes, and escape sequences to PC key words ------------------------
#include "platform/terminal/escape_sequences.h"

#include <curses.h>

#include "platform/terminal/sequence_table.h"

namespace {

using namespace pc_keys;

constexpr char escape = 27;
// The most numbers a key's sequence holds: the key's and a modifier.
constexpr int most_numbers = 2;
// Numbers above this stand for no key; reading stops there.
constexpr int largest_number = 9999;
// xterm's modifier parameter is one more than the modifier bits, 1 to 8.
constexpr int most_modifier_parameter = 8;

// ---- The grammar ----

bool is_final_byte(unsigned char c)
{
    return c >= 0x40 && c <= 0x7E;
}

bool is_parameter_byte(unsigned char c)
{
    return c >= 0x30 && c <= 0x3F;
}

bool is_intermediate_byte(unsigned char c)
{
    return c >= 0x20 && c <= 0x2F;
}

// rxvt ends its Shift forms with "$", which ECMA-48 counts as an
// intermediate byte; no key's sequence has one, so in CSI it is final.
bool ends_csi(unsigned char c, bool after_intermediates)
{
    return is_final_byte(c) || (c == '$' && !after_intermediates);
}

std::size_t utf8_length(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

// One character from `at`: its UTF-8 bytes, up to a byte that cannot
// continue it.
KeyExtent character_extent(std::string_view bytes, std::size_t at)
{
    std::size_t end = at + utf8_length(static_cast<unsigned char>(bytes[at]));
    for (std::size_t i = at + 1; i < end; ++i) {
        if (i >= bytes.size())
            return {};
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)
            return {true, i};
    }
    return {true, end};
}

// A sequence whose introducer ("[" or "O") is at `at`: up to its final byte,
// or up to a byte that no sequence holds, which begins the next key.
KeyExtent sequence_extent(std::string_view bytes, std::size_t at)
{
    bool csi = bytes[at] == '[';
    std::size_t i = at + 1;
    if (csi && i < bytes.size() && bytes[i] == '[') {
        // The Linux console's ESC [ [ and a letter.
        if (i + 1 >= bytes.size())
            return {};
        return {true, is_final_byte(static_cast<unsigned char>(bytes[i + 1])) ? i + 2 : i + 1};
    }
    bool intermediates = false;
    for (; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (csi ? ends_csi(c, intermediates) : is_final_byte(c))
            return {true, i + 1};
        if (is_parameter_byte(c) && !intermediates)
            continue;
        if (!is_intermediate_byte(c))
            return {true, i};
        intermediates = true;
    }
    return {};
}

bool is_introducer(char c)
{
    return c == '[' || c == 'O';
}

// ---- Reading a sequence ----

struct Sequence {
    std::string_view introducer;
    int numbers[most_numbers] = {};
    int count = 0;  // of numbers given
    char final = 0;
};

// Reads the sequence after its ESC; false for one that holds anything but
// numbers separated by ";" before its final byte.
bool read_sequence(std::string_view body, Sequence& sequence)
{
    if (body.size() == 3 && body[0] == '[' && body[1] == '[') {
        sequence.introducer = body.substr(0, 2);
        sequence.final = body[2];
        return true;
    }
    if (body.size() < 2)
        return false;
    sequence.introducer = body.substr(0, 1);
    sequence.final = body.back();
    std::string_view parameters = body.substr(1, body.size() - 2);
    if (parameters.empty())
        return true;
    sequence.count = 1;
    for (char c : parameters) {
        if (c == ';') {
            if (sequence.count == most_numbers)
                return false;
            ++sequence.count;
        } else if (c >= '0' && c <= '9') {
            int& number = sequence.numbers[sequence.count - 1];
            number = number * 10 + (c - '0');
            if (number > largest_number)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The key's number and its modifiers from the sequence's numbers and final
// byte: "n~" and "n;m~" (m the modifier parameter), rxvt's "n$", "n^" and
// "n@", and for a letter "1;m", or "m" alone after SS3 (older xterm).
bool settle_form(Sequence& sequence, int& number, unsigned& modifiers)
{
    number = sequence.count > 0 ? sequence.numbers[0] : 0;
    int modifier_parameter = sequence.count == most_numbers ? sequence.numbers[1] : 1;
    if (sequence.introducer == "[" && sequence.count == 1) {
        for (const ModifierFinal& rxvt : modifier_finals) {
            if (sequence.final == rxvt.final) {
                sequence.final = '~';
                modifiers |= rxvt.modifiers;
            }
        }
    }
    if (sequence.final != '~') {
        if (sequence.count == most_numbers && number == 1) {
            number = 0;
        } else if (sequence.count == 1 && sequence.introducer == "O") {
            modifier_parameter = number;
            number = 0;
        }
    }
    if (modifier_parameter < 1 || modifier_parameter > most_modifier_parameter)
        return false;
    modifiers |= static_cast<unsigned>(modifier_parameter - 1);
    return true;
}

std::optional<PcKey> table_key(const Sequence& sequence, int number, unsigned modifiers)
{
    if (sequence.introducer == "O" && number == 0) {
        if (std::optional<PcKey> keypad = keypad_key_with(sequence.final, modifiers))
            return keypad;
    }
    for (const SequenceKey& entry : sequence_table) {
        if (entry.introducer != sequence.introducer || entry.number != number || entry.final != sequence.final)
            continue;
        if (entry.keypad != 0)
            return keypad_key_with(entry.keypad, modifiers | entry.modifiers);
        return extended_key_with(entry.scan, modifiers | entry.modifiers);
    }
    return std::nullopt;
}

// F13 and above, which the terminal descriptions number each by the
// terminal's own convention.
bool is_numbered_past_f12(const TerminalKey& key)
{
    constexpr int keys_with_a_meaning = 12;
    return key.code > KEY_F(keys_with_a_meaning) && key.code <= KEY_F(last_function_key);
}

}  // namespace

// ---- Keys ----

KeyExtent key_extent(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    if (bytes[0] != escape)
        return character_extent(bytes, 0);
    if (bytes.size() < 2)
        return {};
    if (is_introducer(bytes[1]))
        return sequence_extent(bytes, 1);
    if (bytes[1] != escape)
        return character_extent(bytes, 1);  // Alt with a character
    if (bytes.size() < 3)
        return {};
    if (is_introducer(bytes[2]))
        return sequence_extent(bytes, 2);  // Alt with a key that sends a sequence
    // An Esc of its own; the second ESC begins Alt with the next key.
    return {true, 1};
}

bool is_escape_sequence(std::string_view key)
{
    std::size_t at = key.size() > 1 && key[0] == escape && key[1] == escape ? 2 : 1;
    return key.size() > at + 1 && key[0] == escape && is_introducer(key[at]);
}

std::optional<PcKey> decode_escape_sequence(std::string_view key)
{
    if (!is_escape_sequence(key))
        return std::nullopt;
    unsigned modifiers = 0;
    std::string_view body = key.substr(1);
    if (body[0] == escape) {
        modifiers |= alt;
        body.remove_prefix(1);
    }
    Sequence sequence;
    int number = 0;
    if (!read_sequence(body, sequence) || !settle_form(sequence, number, modifiers))
        return std::nullopt;
    return table_key(sequence, number, modifiers);
}

std::optional<PcKey> decode_sequence_key(std::string_view key, const TerminalKey& named)
{
    if (named.function_key && !is_numbered_past_f12(named)) {
        bool with_alt = key.size() > 1 && key[1] == escape;
        if (std::optional<PcKey> pc_key = decode_key(named, with_alt))
            return pc_key;
    }
    return decode_escape_sequence(key);
}
