/*
 * Runs one edit of a data file from start to end: open, plan, make, save, close. The planner sees
 * the loaded list and either refuses or hands back a plan, which session_make then applies.
 */
#include "commands/edit_commands.h"

#include "datafile/datafile.h"
#include "services/common.h"
#include "session/session.h"

int edit_command(const char* path, bool create, const edit_planner& plan)
{
    edit_session session{};
    open_outcome outcome{};
    open_options options{create ? command_use::CREATES : command_use::WRITES, false, false};
    if (!session_open(&session, path, options, &outcome)) {
        tell(describe_open(path, &outcome));
        return 2;
    }
    warn_about_load(path, &session.file.file.loaded);
    edit_plan planned = plan(session.file.list);
    if (!planned.done) {
        tell(planned.refusal);
        session_close(&session);
        return 1;
    }
    if (!session_make(&session, planned)) {
        tell("out of memory; " + shown(path) + " is left as it was");
        session_close(&session);
        return 2;
    }
    save_outcome saved{};
    bool done = session_save(&session, &saved);
    // Closed before tell_save, which works from the outcome already held in `saved`.
    session_close(&session);
    return tell_save(path, done ? 1 : 0, saved);
}
