// ---- A group shown side by side ---------------------------------------------------------
#include "ktk/merge/merge_table.h"

#include <algorithm>

#include "ktk/text/text_codes.h"

namespace {

constexpr std::size_t indent = 2;
constexpr std::size_t label_width = 22;  // "Telefon do zamestnania"
constexpr std::size_t gap = 2;
constexpr std::size_t narrowest_column = 6;
constexpr char merged_title[] = "merged";
// The records of a group that a table or a message shows; the rest are
// counted (a group of thousands is a book of copies: delete --duplicates).
constexpr std::size_t most_shown = 8;

std::size_t records_shown(const ShownGroup& group)
{
    return std::min(group.records.size(), most_shown);
}

std::string display(const std::string& cp852)
{
    std::string out;
    append_display_from_cp852(out, cp852);
    return out;
}

// A code page 852 value (one byte to a character) in a column of `width`
// characters: cut to it (with "~" last) when `cut`, padded with blanks.
std::string in_column(const std::string& value, std::size_t width, bool cut)
{
    std::string text = value;
    if (cut && text.size() > width)
        text = text.substr(0, width - 1) + "~";
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return display(text);
}

std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

bool row_shown(const ShownGroup& group, int field)
{
    return group.merged.how[field] != FieldMerge::empty ||
           std::any_of(group.records.begin(), group.records.end(),
                       [field](const StoredRecord& record) { return !record[field].empty(); });
}

// What the last column says of a field: its merged value, or the options
// that settle a disagreement.
std::string merged_cell(const ShownGroup& group, int field)
{
    if (group.merged.how[field] != FieldMerge::disagrees)
        return display(group.merged.values[field]);
    std::string out = "disagrees:";
    const char* before = " ";
    for (std::size_t r = 0; r < records_shown(group); ++r) {
        if (group.records[r][field].empty())
            continue;
        out += before + take_option(group.titles[r], field);
        before = " or ";
    }
    return out;
}

// The width of each record's column: its longest value, and with a
// terminal's `columns` at most an equal share of what the labels leave.
std::vector<std::size_t> column_widths(const ShownGroup& group, int columns)
{
    std::vector<std::size_t> widths;
    for (std::size_t r = 0; r < records_shown(group); ++r) {
        std::size_t width = group.titles[r].size();
        for (int field = 0; field < field_count; ++field)
            if (row_shown(group, field))
                width = std::max(width, group.records[r][field].size());
        widths.push_back(width);
    }
    if (columns <= 0)
        return widths;
    std::size_t used = indent + label_width + (widths.size() + 1) * gap + std::size(merged_title);
    std::size_t room = static_cast<std::size_t>(columns) > used ? static_cast<std::size_t>(columns) - used : 0;
    std::size_t share = std::max(narrowest_column, room / (widths.size() + 1));
    for (std::size_t& width : widths)
        width = std::min(width, share);
    return widths;
}

}  // namespace

std::string records_named(const std::vector<std::string>& titles)
{
    std::string out = "records";
    for (std::size_t r = 0; r < titles.size() && r < most_shown; ++r)
        out += (r == 0 ? " " : ", ") + titles[r];
    if (titles.size() > most_shown)
        out += " and " + std::to_string(titles.size() - most_shown) + " more";
    return out;
}

std::string take_option(const std::string& title, int field)
{
    std::string name(field_name(field));
    std::string argument = title + ":" + name;
    return "--take " + (name.find(' ') != std::string::npos ? "\"" + argument + "\"" : argument);
}

std::string merge_table(const ShownGroup& group, int columns)
{
    std::vector<std::size_t> widths = column_widths(group, columns);
    bool cut = columns > 0;
    std::string out = "group " + std::to_string(group.number) + ": " + records_named(group.titles);
    out += "\n" + std::string(indent + label_width + gap, ' ');
    for (std::size_t r = 0; r < widths.size(); ++r)
        out += padded(group.titles[r], widths[r] + gap);
    out += std::string(merged_title) + "\n";
    for (int field = 0; field < field_count; ++field) {
        if (!row_shown(group, field))
            continue;
        out += std::string(indent, ' ') + padded(std::string(field_name(field)), label_width + gap);
        for (std::size_t r = 0; r < widths.size(); ++r)
            out += in_column(group.records[r][field], widths[r], cut) + std::string(gap, ' ');
        out += merged_cell(group, field);
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        out += "\n";
    }
    return out;
}

std::string disagreements_text(const ShownGroup& group)
{
    std::string out;
    for (int field = 0; field < field_count; ++field) {
        if (group.merged.how[field] != FieldMerge::disagrees)
            continue;
        std::string values, options;
        for (std::size_t r = 0; r < records_shown(group); ++r) {
            if (group.records[r][field].empty())
                continue;
            values += (values.empty() ? "" : ", ") + display(group.records[r][field]);
            options += (options.empty() ? "" : " or ") + take_option(group.titles[r], field);
        }
        if (!out.empty())
            out += "; ";
        out.append(field_name(field)).append(" disagrees (").append(values).append("): ").append(options);
    }
    return out;
}
