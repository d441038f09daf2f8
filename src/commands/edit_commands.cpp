#include "commands/edit_commands.h"

#include "datafile/datafile.h"
#include "services/common.h"

int edit_command(const char* path, bool create, const edit_planner& plan)
{
    command_file file{};
    if (!open_command_file(path, create ? command_use::CREATES : command_use::WRITES, false, &file)) {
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
    return tell_save(path, saved, outcome);
}
