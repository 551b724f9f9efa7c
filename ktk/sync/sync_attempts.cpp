// ---- A run of ktk sync, its steps in order ------------------------------------------------------
#include "ktk/sync/sync_attempts.h"

#include "ktk/sync/sync_local_writes.h"
#include "ktk/sync/sync_plan.h"
#include "ktk/sync/sync_report.h"
#include "ktk/sync/sync_server_view.h"
#include "ktk/sync/sync_server_writes.h"
#include "ktk/sync/sync_waiting.h"
#include "ktk/text/messages.h"

namespace {

// How often a run starts again when the database changed under it (records
// entered in the address book while the server was being asked).
constexpr int most_attempts = 3;

// After a failure: the state is written where the run changed an entry (a
// card the server took), and else left as it was.
void save_if_changed(SyncRun& run)
{
    if (!run.held.changed)
        return;
    run.failed = true;
    keep_run_in_state(run, summary_text(run), false);
    save_state(run);
}

// One attempt: false with `again` when the database changed meanwhile.
int attempt_sync(SyncRun& run, bool& again)
{
    again = false;
    // What waits is told anew by each attempt, from its own plan.
    run.waiting.clear();
    run.more_waiting = 0;
    std::string why;
    if (!read_database_snapshot(run.file.name, run.file.folder, run.snapshot, why)) {
        report_error(run.file.shown, why);
        return exit_failure;
    }
    if (see_server(run) != dav_ok) {
        report_error(run.file.shown, run.client.error);
        return exit_failure;
    }
    plan_sync(run);
    if (!held_sound(run) || !preferences_name_conflicts(run))
        return exit_failure;
    if (run.dry_run) {
        for (PlannedChange& change : run.plan)
            report_change(run, change);
        return exit_success;
    }
    if (!write_server(run)) {
        save_if_changed(run);
        return exit_failure;
    }
    take_token_after_writes(run);
    switch (write_here(run)) {
    case LocalOutcome::written:
        return exit_success;
    case LocalOutcome::database_changed:
        // What the server took is recorded; the database is read again.
        again = true;
        return save_state(run) ? exit_success : exit_failure;
    default:
        save_if_changed(run);
        return exit_failure;
    }
}

}  // namespace

int run_sync_attempts(SyncRun& run)
{
    int code = exit_success;
    bool again = true;
    for (int attempt = 0; again && code == exit_success; ++attempt) {
        if (attempt == most_attempts) {
            report_error(run.file.shown, "kept changing during the sync; run ktk sync again when it is left alone");
            code = exit_failure;
            break;
        }
        code = attempt_sync(run, again);
    }
    return code;
}
