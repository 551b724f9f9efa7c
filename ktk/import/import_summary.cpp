// ---- The summary of an import ------------------------------------------------------------
#include "ktk/import/import_summary.h"

#include "ktk/text/text_codes.h"

namespace {

// Names come from the input (a CSV header): nothing in them may steer the terminal.
std::string visible(const std::string& text)
{
    std::string out;
    append_visible_text(out, text);
    return out;
}

// Only 1 takes the singular, so a count of zero reads "0 contacts".
std::string counted(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// Entries are told apart by name and reason together, so one name left out for two reasons gets
// two entries. A pair not met before goes to the end, which keeps the order in which they were
// first met.
void count_not_stored(ImportSummary& summary, const std::vector<Leftover>& rest)
{
    for (const Leftover& left : rest) {
        bool found = false;
        for (ImportSummary::NotStored& counted_before : summary.not_stored) {
            if (counted_before.name == left.name && counted_before.reason == left.reason) {
                ++counted_before.count;
                found = true;
                break;
            }
        }
        if (!found)
            summary.not_stored.push_back({left.name, left.reason, 1});
    }
}

// Gives one line, or two when something was left unstored. The record numbers are used only when
// at least one contact was imported, so after an import of none they may hold anything.
std::vector<std::string> summary_lines(const ImportSummary& summary, const std::string& shown, long first_number,
                                       long last_number)
{
    std::string line = counted(summary.imported, "contact", "contacts") + " imported into " + shown;
    // Three contacts stored from number 10 on read "3 contacts imported into ... as records 10 to
    // 12"; a single one names just its own number.
    if (summary.imported == 1)
        line += " as record " + std::to_string(first_number);
    else if (summary.imported > 1)
        line += " as records " + std::to_string(first_number) + " to " + std::to_string(last_number);
    // This part and the two after it appear only for counts above zero, so a plain import keeps a
    // short line.
    if (summary.duplicates > 0)
        line += "; " + counted(summary.duplicates, "duplicate", "duplicates") + " skipped";
    if (summary.empty > 0)
        line += "; " + counted(summary.empty, "contact", "contacts") + " with nothing storable skipped";
    if (summary.changed > 0)
        line += "; " + counted(summary.changed, "value", "values") + " fitted";
    std::vector<std::string> lines{line};
    if (!summary.not_stored.empty()) {
        std::string names = "not stored: ";
        bool first = true;
        for (const ImportSummary::NotStored& left : summary.not_stored) {
            // Two entries read, for example, "not stored: ORG ×2 (Zamestnanie held TITLE), URL
            // ×1"; an empty reason leaves out its brackets.
            names += (first ? "" : ", ") + visible(left.name) + " \u00d7" + std::to_string(left.count) +
                     (left.reason.empty() ? "" : " (" + visible(left.reason) + ")");
            first = false;
        }
        lines.push_back(names);
    }
    return lines;
}
