// ---- The last run of ktk sync and what it left waiting, in the state ----------------------
#include "ktk/sync_state/state_waiting.h"

namespace {

// The kinds that waiting_from_word can find: a new kind needs a place here and a case in
// waiting_word, or it is written as "conflict" and read back as one.
constexpr WaitingKind every_kind[] = {WaitingKind::conflict, WaitingKind::skipped, WaitingKind::deleted_there,
                                      WaitingKind::deleted_here, WaitingKind::left_there};

// The key goes out as it is, each value after a tab and escaped: "waiting-more" with "3" gives the
// key, a tab, 3 and CR LF.
void append_line(std::string& out, const char* key, std::initializer_list<std::string_view> values)
{
    out += key;
    for (std::string_view value : values) {
        out.push_back('\t');
        append_escaped(out, value);
    }
    out += "\r\n";
}

}  // namespace

const char* waiting_word(WaitingKind kind)
{
    switch (kind) {
    case WaitingKind::skipped:
        return "skipped";
    case WaitingKind::deleted_there:
        return "deleted-there";
    case WaitingKind::deleted_here:
        return "deleted-here";
    case WaitingKind::left_there:
        return "left-there";
    default:
        return "conflict";
    }
}

// Compares with what waiting_word writes, so each spelling stands in one place; an unknown word
// leaves `kind` as it was.
bool waiting_from_word(std::string_view word, WaitingKind& kind)
{
    for (WaitingKind candidate : every_kind)
        if (word == waiting_word(candidate)) {
            kind = candidate;
            return true;
        }
    return false;
}

// An empty last_run or a count of 0 gets no line, since take_run_line refuses both.
void append_run_lines(std::string& out, const SyncState& state)
{
    if (!state.last_run.empty())
        append_line(out, "last-run", {state.last_run, state.last_result});
    // Reading back refuses an item with empty text, and any beyond most_waiting_kept, so the list
    // must keep to both.
    for (const WaitingItem& item : state.waiting)
        append_line(out, "waiting", {waiting_word(item.kind), item.href, item.text});
    if (state.more_waiting > 0)
        append_line(out, "waiting-more", {std::to_string(state.more_waiting)});
}

bool is_run_line(const LineFields& fields)
{
    return fields.count > 0 &&
           (fields.field[0] == "last-run" || fields.field[0] == "waiting" || fields.field[0] == "waiting-more");
}

// Needs fields that passed is_run_line, as field[0] is read unchecked. The counts include the key:
// "last-run" and its two values make 3.
bool take_run_line(const LineFields& fields, SyncState& state, std::string& why)
{
    std::string_view key = fields.field[0];
    bool read = false;
    if (key == "last-run" && fields.count == 3) {
        read = unescape_field(fields.field[1], state.last_run) && unescape_field(fields.field[2], state.last_result) &&
               !state.last_run.empty();
    } else if (key == "waiting" && fields.count == 4 && state.waiting.size() < most_waiting_kept) {
        // Filled apart from the state, so that a line refused halfway adds no item.
        WaitingItem item;
        read = waiting_from_word(fields.field[1], item.kind) && unescape_field(fields.field[2], item.href) &&
               unescape_field(fields.field[3], item.text) && !item.text.empty();
        if (read)
            state.waiting.push_back(std::move(item));
    } else if (key == "waiting-more" && fields.count == 2) {
        read = number_from_field(fields.field[1], state.more_waiting) && state.more_waiting > 0;
    }
    if (!read)
        why = "a \"" + std::string(key) + "\" line that cannot be read";
    return read;
}
