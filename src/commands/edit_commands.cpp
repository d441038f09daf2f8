#include "commands/edit_commands.h"

#include "commands/common.h"
#include "datafile/datafile.h"

int edit_command(const char* path, bool create, const edit_planner& plan)
{
    command_file file{};
    if (!open_command_file(path, create, false, &file)) {
        return 2;
    }
    edit_plan planned = plan(file.list);
    if (!planned.done) {
        tell(planned.refusal);
        close_command_file(&file);
        return 1;
    }
    if (!apply_edit(&file.list, &file.pool, planned.change)) {
        tell("out of memory; " + shown(path) + " is left as it was");
        close_command_file(&file);
        return 2;
    }
    save_outcome outcome{};
    int saved = save_blocks_quietly(path, &file.file, file.list, &outcome);
    close_command_file(&file);
    if (saved == 0) {
        tell(outcome.refusal != nullptr ? shown(path) + " " + outcome.refusal + ", so it is left unchanged"
                                        : shown(path) + " " + outcome.failure.action + ": " +
                                              outcome.failure.reason + "; it is left as it was");
        return 2;
    }
    if (outcome.backup_kept) {
        tell("the old contents of " + shown(path) + " are kept as " + shown(outcome.backup));
    }
    if (outcome.other_names > 0) {
        tell(shown(path) + " has other names (hard links), which keep its old contents");
    }
    return 0;
}
