/*
 * Lists the recoveries kept in the state folder, and puts one of them back into a data file.
 * `recover_command` first has `taking_refusal` check the two paths, then reads the recovery in
 * full, and only after that opens the data file and saves the list to it. The recovery is removed
 * last, once the save has succeeded, so on every earlier exit it is still there to try again.
 */
#include "commands/recover_commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "datafile/datafile.h"
#include "datafile/file_words.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "recovery/recovery.h"
#include "services/common.h"
#include "text/convert.h"

// When the file `name` was last written, or "?".
static std::string kept_at(const char* name)
{
    file_identity identity{};
    return file_identity_of(name, &identity)
               ? utc_minute_text(static_cast<std::time_t>(identity.modified_seconds))
               : "?";
}

int recover_list_command()
{
    std::vector<std::string> names;
    std::string folder;
    file_failure failure{};
    if (!list_recoveries(&names, &folder, &failure)) {
        tell("the state folder " + describe_file_failure(folder.c_str(), &failure));
        return 2;
    }
    if (names.empty()) {
        std::printf("no unsaved work is kept in %s\n", shown(folder.c_str()).c_str());
        return write_output("");
    }
    for (const std::string& name : names) {
        // Each recovery gets its own pool, freed before the next is read. One that cannot be read
        // puts its failure in its line, and the listing goes on.
        block_pool pool{};
        block* list = nullptr;
        load_report report{};
        std::string line = shown(name.c_str()) + ": ";
        if (!read_recovery(name.c_str(), &pool, &list, &report, &failure)) {
            line += describe_failure(&failure);
        } else {
            line += counted(count_records(list), "record") + ", kept " + kept_at(name.c_str());
            line += load_is_faithful(&report) ? "" : "; " + describe_unread(&report);
        }
        free_pool(&pool);
        std::printf("%s\n", line.c_str());
    }
    return write_output("");
}

// Why `recovery` may not be taken into `path`: not a recovery of the
// user's state folder, or the data file itself; empty when it may.
static std::string taking_refusal(const char* recovery, const char* path)
{
    // The refusals are worded to follow the recovery's name in the message of `recover_command`.
    std::vector<std::string> names;
    std::string folder;
    file_failure failure{};
    char real[FILE_PATH_SIZE];
    if (!list_recoveries(&names, &folder, &failure) || !file_real_path(recovery, real)) {
        return "is no recovery of the state folder (railblocks recover --list names them)";
    }
    bool listed = false;
    // Real paths are compared, so a relative path or a symbolic link to a listed recovery is
    // accepted too. Once a match is found, `listed` stays true and the remaining names are not
    // resolved.
    for (const std::string& name : names) {
        char listed_real[FILE_PATH_SIZE];
        listed = listed || (file_real_path(name.c_str(), listed_real) && std::strcmp(real, listed_real) == 0);
    }
    if (!listed) {
        return "is no recovery of the state folder (railblocks recover --list names them)";
    }
    // The same device and inode mean one file, even under two names such as hard links; saving and
    // then removing the recovery could otherwise remove the data itself. When either identity
    // cannot be had, as for a data file not made yet, nothing is refused.
    file_identity taken{};
    file_identity data{};
    if (file_identity_of(recovery, &taken) && file_identity_of(path, &data) && taken.device == data.device &&
        taken.inode == data.inode) {
        return "is the data file itself";
    }
    return "";
}

int recover_command(const char* recovery, const char* path)
{
    std::string refusal = taking_refusal(recovery, path);
    if (!refusal.empty()) {
        tell(shown(recovery) + " " + refusal + "; nothing was changed");
        return 2;
    }
    block_pool pool{};
    block* list = nullptr;
    load_report report{};
    file_failure failure{};
    if (!read_recovery(recovery, &pool, &list, &report, &failure)) {
        tell(describe_file_failure(recovery, &failure) + "; it is left as it is");
        return 2;
    }
    // A partial read is enough for the listing but not here: saving it would replace the data file
    // with fewer or altered records, and the recovery would then be removed.
    if (report.complete == 0 || !load_is_faithful(&report)) {
        free_pool(&pool);
        tell(shown(recovery) +
             " could not be read in full; it is left as it is (railblocks edit it to see what "
             "could be read)");
        return 2;
    }
    command_file file{};
    if (!open_command_file(path, command_use::CREATES, true, &file)) {
        free_pool(&pool);
        return 2;
    }
    file.file.keep_backup = file.list != nullptr; // the records the recovery replaces stay as .bak
    save_outcome outcome{};
    int saved = save_blocks_quietly(path, &file.file, list, &outcome);
    free_pool(&pool);
    close_command_file(&file);
    // A failed save takes back a file made by the opening above and keeps the recovery; a
    // successful one makes the recovery needless.
    if (saved == 0) {
        remove_made_file(&file);
    } else {
        remove_recovery(recovery);
    }
    return tell_save(path, saved, outcome);
}
