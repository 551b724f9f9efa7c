// ---- A server's vCard as lines -----------------------------------------------------------
#include "ktk/sync/card_lines.h"

#include <algorithm>

#include "ktk/formats/input_lines.h"

namespace {

// Breaks at LF and drops one CR before it. Blank lines keep their place, because the line numbers
// from the reader, less one, are used as indexes into this list. A text that ends in a line break
// gets no empty line after it.
std::vector<std::string> physical_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

bool read_card_lines(const std::string& text, Card& card, std::string& why)
{
    card = Card{};
    card.lines = physical_lines(text);
    VcardReader reader;
    open_input_text(reader.input, text, "card");
    if (read_vcard(reader, card.vcard) != VcardRead::card) {
        why = "the server's card cannot be read: " + reader.error;
        return false;
    }
    card.starts.push_back(card.vcard.begin_line);
    for (const VcardProperty& property : card.vcard.properties)
        card.starts.push_back(property.line);
    if (card.vcard.version_line != 0)
        card.starts.push_back(card.vcard.version_line);
    // VERSION was appended last wherever it stands in the card, and next_start takes the first
    // larger entry it meets, so the list has to be in order.
    std::sort(card.starts.begin(), card.starts.end());
    return true;
}

std::uint64_t next_start(const Card& card, std::uint64_t line)
{
    for (std::uint64_t start : card.starts)
        if (start > line)
            return start;
    return card.vcard.end_line;
}

std::string unfolded(const Card& card, std::uint64_t line)
{
    std::string out = card.lines[line - 1];
    for (std::uint64_t next = line + 1; next < next_start(card, line); ++next) {
        const std::string& more = card.lines[next - 1];
        // Only the one blank or TAB that marks the fold goes; a second one belongs to the value.
        if (!more.empty() && (more[0] == ' ' || more[0] == '\t'))
            out.append(more, 1, std::string::npos);
    }
    return out;
}
