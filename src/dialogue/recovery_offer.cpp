/*
 * Tells the user about blocks kept by a run that ended before saving and, on request, loads them
 * for the caller. `find_recoveries` separates the files that belong to another version, which are
 * only named, from the current one, which is offered. `*out` is cleared first and filled only at
 * the very end, so each early return reports nothing taken. On success the block pool passes to
 * the caller.
 */
#include "dialogue/recovery_offer.h"

#include <cstdio>
#include <cstring>

#include "datafile/file_words.h"
#include "dialogue/prompt.h"

// A recovery of another version of the data file: named, never offered.
static void tell_other_version(const std::string& name)
{
    std::fputs("\nAn earlier run was ended before it saved, but the data file has changed since; its blocks "
               "are kept in ",
               stdout);
    put_quoted(name.c_str());
    std::fputs(", never put over newer data.\nTo see them: railblocks edit ", stdout);
    put_quoted(name.c_str());
    std::fputs("\n", stdout);
}

// Says what a recovery's load lost; false when nothing can be taken.
static bool tell_recovery_load(const char* name, const load_report* report)
{
    if (report->complete == 0) {
        std::fputs("\n\aError: The recovery file could not be read in full; it is left as it is.\n", stdout);
        return false;
    }
    if (load_is_faithful(report)) {
        return true;
    }
    std::fputs("\n\aWarning: The recovery file ", stdout);
    put_quoted(name);
    std::fprintf(stdout, " was not read in full: %s", describe_unread(report).c_str());
    std::fputs("; the blocks read are taken, and it is kept until they are saved.\n", stdout);
    return true;
}

void offer_recovery(const recovery_place* place, recovery_taken* out)
{
    *out = recovery_taken{};
    recovery_found found = find_recoveries(place);
    for (const std::string& other : found.other) {
        tell_other_version(other);
    }
    // The pause is needed only when no question follows, since the question itself holds the text
    // on the screen.
    if (!found.other.empty() && found.current.empty()) {
        wait_for_enter();
    }
    if (found.current.empty()) {
        return;
    }
    const char* name = found.current.c_str();
    std::fputs("\nAn earlier run was ended before it saved; its blocks are kept in ", stdout);
    put_quoted(name);
    std::fputs(".\n", stdout);
    if (read_choice("Take them as unsaved changes (Y), or delete them and keep the data file (N): ", 'Y',
                    'N') != 1) {
        // `read_choice` returns 0 both for N and for ended input. Without this test, a closed
        // terminal would count as a refusal and delete the unsaved blocks.
        if (input_ended() == 0) {
            remove_recovery(name);
        }
        return;
    }
    block_pool pool{};
    block* list = nullptr;
    load_report report{};
    file_failure failure{};
    if (!read_recovery(name, &pool, &list, &report, &failure)) {
        std::fputs("\n\aError: The recovery file ", stdout);
        put_quoted(name);
        std::fprintf(stdout, " %s; it is left as it is.\n", describe_failure(&failure).c_str());
        wait_for_enter();
        return;
    }
    bool taken = tell_recovery_load(name, &report);
    // Pauses exactly when `tell_recovery_load` wrote something; a faithful load is silent and goes
    // straight on.
    if (!load_is_faithful(&report) || !taken) {
        wait_for_enter();
    }
    if (!taken) {
        // The blocks that were read before the load stopped are given up here, so `list` must not
        // be used afterwards.
        free_pool(&pool);
        return;
    }
    out->taken = true;
    // `whole` can be false while `taken` is true: a load that skipped some text is still taken,
    // but the caller must then keep the file until a save.
    out->whole = load_is_faithful(&report);
    // From here the caller owns the pool and must free it; freeing the local copy as well would
    // release the blocks behind `out->list`.
    out->pool = pool;
    out->list = list;
    std::snprintf(out->name, sizeof out->name, "%s", name);
}
