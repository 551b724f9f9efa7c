// ---- What a run of ktk sync leaves waiting ------------------------------------------------
#include "ktk/sync/sync_waiting.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <tuple>

namespace {

// The state's entry wins when the change carries both an entry and a card. Below zero means there
// is none, while 0 is a valid index; with neither, the href is empty.
std::string href_of(SyncRun& run, const PlannedChange& change)
{
    if (change.entry >= 0)
        return entry_at(run, change.entry).href;
    if (change.card >= 0)
        return card_details(run, change.card).href;
    return {};
}

// Now, in UTC: "2027-01-04T02:51:01Z".
std::string now_text()
{
    using namespace std::chrono;
    // Both floors round down, so the time less its day is whole seconds since midnight.
    auto now = floor<seconds>(system_clock::now());
    auto day = floor<days>(now);
    year_month_day date{day};
    hh_mm_ss time{now - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()));
    return text;
}

}  // namespace

void note_waiting(SyncRun& run, const PlannedChange& change, WaitingKind kind, const std::string& text)
{
    // Items past the limit are counted but their text is dropped.
    if (run.waiting.size() >= most_waiting_kept) {
        ++run.more_waiting;
        return;
    }
    run.waiting.push_back(WaitingItem{kind, href_of(run, change), text});
}

// Searches the list that came with the state, not the one this run is building, so it has to be
// asked before keep_run_in_state replaces that list.
std::string told_before(const SyncRun& run, const std::string& href, WaitingKind kind)
{
    for (const WaitingItem& item : run.state.waiting)
        if (item.kind == kind && item.href == href)
            return item.text;
    return {};
}

bool waiting_changed(SyncRun& run)
{
    // In one order whatever the order of the plan (a card new in one run is
    // an entry of the state in the next).
    std::sort(run.waiting.begin(), run.waiting.end(), [](const WaitingItem& a, const WaitingItem& b) {
        return std::tie(a.kind, a.text, a.href) < std::tie(b.kind, b.text, b.href);
    });
    // The state's list is compared as it stands, item by item, so it has to have been stored in
    // this same order.
    return run.waiting != run.state.waiting || run.more_waiting != run.state.more_waiting;
}

void keep_run_in_state(SyncRun& run, const std::string& result, bool with_waiting)
{
    // The list is copied in its present order: call waiting_changed, which sorts it, beforehand,
    // or the next run may see a difference in order alone.
    if (with_waiting) {
        run.state.waiting = run.waiting;
        run.state.more_waiting = run.more_waiting;
    }
    run.state.last_run = now_text();
    run.state.last_result = result;
}
