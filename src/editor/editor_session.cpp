#include "editor/editor_session.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "datafile/file_words.h"
#include "datafile/output_file.h"
#include "editor/editor_commands.h"
#include "platform/paths.h"
#include "recovery/recovery.h"
#include "text/convert.h"

// For a list replaced as a whole. The index comes first, because the cursor is then kept within
// the count the index gives.
static void refresh_index(editor_session* session)
{
    session->index = index_list(session->file.list);
    session_move_to(session, session->cursor);
}

// Where unsaved work of the version loaded or saved last would go.
static void place_recovery(editor_session* session)
{
    // Named from the file opened, whose name the open fixed: a link at the path may point elsewhere by now.
    const file_state& state = session->file.file.state;
    session->recovery_placed =
        recovery_place_of(state.target, &state.identity, &session->recovery, &session->recovery_failure);
}

bool session_open(editor_session* session, const char* path)
{
    session->path = path;
    // Quiet: a load that left lines unread is said on the editor's own screen.
    if (!open_command_file(session->path.c_str(), command_use::CREATES, true, &session->file)) {
        return false;
    }
    const load_report* report = &session->file.file.loaded;
    session->message = load_is_faithful(report) ? "" : shown(path) + ": " + describe_unread(report);
    session->cursor = 0;
    session->top = 0;
    session->first_column = 1;
    session->modified = false;
    session->saved_depth = 0;
    refresh_index(session);
    place_recovery(session);
    if (!session->recovery_placed) {
        std::string warning = recovery_unplaced_text(&session->recovery, &session->recovery_failure);
        session->message = session->message.empty() ? warning : session->message + "; " + warning;
    }
    return true;
}

// Removes the log this session made and never wrote, when its name still
// holds that very file, empty (a written log is the user's now).
static void remove_unwritten_log(editor_session* session)
{
    file_state made{};
    file_identity now{};
    if (!session->log_made || !file_state_of_stream(session->log, &made) ||
        file_entry_of(session->log_name.c_str(), &now) != ENTRY_REGULAR) {
        return;
    }
    if (now.device == made.identity.device && now.inode == made.identity.inode && now.size == 0) {
        (void)std::remove(session->log_name.c_str());
    }
}

void session_close(editor_session* session)
{
    if (session->log != nullptr) {
        remove_unwritten_log(session);
        std::fclose(session->log);
        session->log = nullptr;
    }
    close_command_file(&session->file);
    session->index = list_index{};
}

long session_records(const editor_session* session)
{
    return index_count(session->index);
}

// The record right before the place of `change`, which it leaves where it
// was; the session owns the records its index looks at.
static block* record_before(editor_session* session, const edit& change)
{
    return change.position > 0 ? const_cast<block*>(index_role(session->index, change.position - 1).record)
                               : nullptr;
}

// Carries out one change, forwards or inverted, without touching the histories, which are the
// callers' to move once this returns true.
static bool make(editor_session* session, const edit& change)
{
    // The place is tested first, because the lookup of the record before it relies on it; a place
    // equal to the count is allowed and means the end of the list.
    bool made =
        change.position <= session_records(session) &&
        apply_edit_after(&session->file.list, &session->file.pool, change, record_before(session, change));
    if (!made) {
        session->message = "out of memory: nothing was changed";
        return false;
    }
    // The index must follow before the cursor is set, since the count that limits the cursor comes
    // from it: removing the last of 5 records, at place 4, leaves the cursor at 3.
    index_follow(&session->index, session->file.list, change);
    session->cursor = change.position;
    session_move_to(session, session->cursor);
    return true;
}

// Whether the records are the file's again, by the depth of the undo history.
static void note_depth(editor_session* session)
{
    session->modified = static_cast<long>(session->undo.size()) != session->saved_depth;
}

// Whether the names `a` and `b` stand in the same folder, whatever way
// each names it.
static bool same_folder(const char* a, const char* b)
{
    char folder_a[FILE_PATH_SIZE];
    char folder_b[FILE_PATH_SIZE];
    char real_a[FILE_PATH_SIZE];
    char real_b[FILE_PATH_SIZE];
    path_folder_of(a, folder_a, sizeof folder_a);
    path_folder_of(b, folder_b, sizeof folder_b);
    return file_real_path(folder_a, real_a) && file_real_path(folder_b, real_b) &&
           std::strcmp(real_a, real_b) == 0;
}

// Why `name` cannot be the log of the data file the session holds: the
// name a save keeps its backup under, or one of its saves' temporaries.
static const char* log_place_refusal(const editor_session* session, const char* name)
{
    const file_state& state = session->file.file.state;
    const char* target = state.target[0] != '\0' ? state.target : session->path.c_str();
    if (!same_folder(name, target)) {
        return nullptr;
    }
    char backup[FILE_PATH_SIZE];
    file_backup_name(target, backup);
    if (std::strcmp(path_base_name(name), path_base_name(backup)) == 0) {
        return "it is where a save keeps the data file's backup";
    }
    char prefix[32];
    file_temporary_prefix(target, prefix);
    if (std::strncmp(path_base_name(name), prefix, std::strlen(prefix)) == 0) {
        return "it is a name the data file's saves use for their new files";
    }
    return nullptr;
}

bool session_open_log(editor_session* session, const char* name)
{
    const char* refusal = log_place_refusal(session, name);
    if (refusal != nullptr) {
        tell("the log " + shown(name) + " cannot be written: " + refusal);
        return false;
    }
    file_failure failure{};
    file_identity before{};
    bool new_log = file_entry_of(name, &before) == ENTRY_NONE;
    session->log = file_open_append(name, &session->file.file.state.identity, &failure);
    if (session->log == nullptr) {
        tell("the log " + shown(name) + " " + failure.action + ": " + failure.reason);
        return false;
    }
    session->log_name = name;
    session->log_made = new_log;
    return true;
}

// The command line of the edit `line` ("set --part left -- NAME ..."):
// `railblocks`, the command, the data file first (`-f FILE`, so that a
// line cut short can never name another file), then the rest; a line that
// holds a name beyond ASCII says that it is UTF-8, so that any locale reads
// it as written.
static std::string command_line_of(const std::string& line, const std::string& path)
{
    std::size_t verb_end = line.find(' ');
    std::string file = path[0] == '-' ? "./" + path : path; // never taken for an option
    std::string text = "railblocks " + line.substr(0, verb_end) + " -f " + shell_word(file) +
                       (verb_end == std::string::npos ? "" : line.substr(verb_end)) + "\n";
    bool beyond_ascii = std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
    return beyond_ascii ? "LC_ALL=C.UTF-8 " + text : text;
}

// Appends the command lines `lines` to the log (`command_line_of`), all
// or none; a comment with `what` where no command line makes the edit.
static void log_line(editor_session* session, const std::vector<std::string>& lines, const std::string& what)
{
    if (session->log == nullptr) {
        return;
    }
    std::string text = lines.empty() ? "# " + what + ": no command line makes it\n" : "";
    for (const std::string& line : lines) {
        text += command_line_of(line, session->path);
    }
    // A line cut short (a full disk) is taken off again: a log holds whole lines only.
    file_state before{};
    bool sized = file_state_of_stream(session->log, &before);
    if (std::fputs(text.c_str(), session->log) < 0 || std::fflush(session->log) != 0) {
        int error = errno;
        bool cut = sized && file_cut_back(session->log, before.identity.size);
        session->message = "the log " + shown(session->log_name.c_str()) +
                           " cannot be written: " + std::strerror(error) +
                           (cut ? "; it is kept to its last whole line" : "") + " and no longer written";
        std::fclose(session->log);
        session->log = nullptr;
    }
}

bool session_make(editor_session* session, const edit_plan& plan, const edit_lines& lines)
{
    if (!plan.done) {
        session->message = plan.refusal;
        return false;
    }
    if (!make(session, plan.change)) {
        return false;
    }
    // Tested before the new edit is added. Saved at depth 3 and undone to 1, the next edit drops
    // the way back to 3; without the -1, two more edits would bring the count to 3 again and pass
    // for the saved records. At a depth equal to the count, the saved records can still be reached
    // by undo.
    if (static_cast<long>(session->undo.size()) < session->saved_depth) {
        session->saved_depth = -1; // the records as saved stood among the edits a new one drops
    }
    // Each edit and its command lines are pushed and popped together, so that the same place in
    // both vectors speaks of the same edit.
    session->undo.push_back(plan.change);
    session->undo_lines.push_back(lines);
    session->redo.clear();
    session->redo_lines.clear();
    note_depth(session);
    log_line(session, lines.made, describe_edit(plan.change));
    return true;
}

bool session_undo(editor_session* session)
{
    if (session->undo.empty()) {
        session->message = "nothing to undo";
        return false;
    }
    // The edit stays in the undo history until its inverse has been made, so a failure leaves both
    // histories as they were.
    if (!make(session, inverse_of(session->undo.back()))) {
        return false;
    }
    // Set before the log is written, because a log that fails puts its own message in place of
    // this one.
    session->message = "undone: " + describe_edit(session->undo.back());
    log_line(session, session->undo_lines.back().undone, "undone: " + describe_edit(session->undo.back()));
    session->redo.push_back(session->undo.back());
    session->undo.pop_back();
    session->redo_lines.push_back(session->undo_lines.back());
    session->undo_lines.pop_back();
    note_depth(session);
    return true;
}

bool session_redo(editor_session* session)
{
    if (session->redo.empty()) {
        session->message = "nothing to redo";
        return false;
    }
    // Mirrors the undo: the edit is made as it first was, and its `made` line is logged again.
    if (!make(session, session->redo.back())) {
        return false;
    }
    session->message = "redone: " + describe_edit(session->redo.back());
    log_line(session, session->redo_lines.back().made, "redone: " + describe_edit(session->redo.back()));
    session->undo.push_back(session->redo.back());
    session->redo.pop_back();
    session->undo_lines.push_back(session->redo_lines.back());
    session->redo_lines.pop_back();
    note_depth(session);
    return true;
}

bool session_save(editor_session* session)
{
    const char* path = session->path.c_str();
    save_outcome outcome{};
    if (save_blocks_quietly(path, &session->file.file, session->file.list, &outcome) == 0) {
        session->message = outcome.refusal != nullptr
                               ? shown(path) + " " + outcome.refusal + ": not saved"
                               : shown(path) + " " + describe_failure(&outcome.failure);
        return false;
    }
    session->modified = false;
    // Undo past a save stays possible: the history is kept, and only the depth that counts as
    // unmodified moves.
    session->saved_depth = static_cast<long>(session->undo.size());
    session->message = "saved " + shown(path);
    if (outcome.backup_kept) {
        session->message += "; the version before is kept as " + shown(outcome.backup);
    }
    // Removed only after the save has succeeded; until then the recovery file still holds the
    // blocks should the run end early.
    if (!session->taken_recovery.empty()) {
        remove_recovery(session->taken_recovery.c_str());
        session->taken_recovery.clear();
    }
    // Still true, as the records are in the file; only the lock is missing.
    if (session->file.file.stream == nullptr) {
        session->message += "; but it could not be locked again";
        session->file.file.loaded.complete = 0; // no save over a file another run may hold
        return true;
    }
    // Placed anew, since the place depends on the identity of the file just saved.
    place_recovery(session);
    return true;
}

bool session_write_copy(editor_session* session, const char* name, bool over)
{
    file_identity there{};
    if (!over && file_entry_of(name, &there) != ENTRY_NONE) {
        session->message = shown(name) + " is there already: :w! " + shown(name) + " writes over it";
        return false;
    }
    output_file out{};
    file_failure failure{};
    std::FILE* stream = output_begin(name, &session->file.file.state, &out, &failure);
    if (stream == nullptr) {
        session->message = shown(name) + " " + describe_failure(&failure);
        return false;
    }
    write_blocks(stream, session->file.list);
    if (!output_finish(&out, &failure)) {
        session->message = shown(name) + " " + describe_failure(&failure);
        return false;
    }
    session->message = "wrote " + counted(session_records(session), "record") + " to " + shown(name) +
                       "; still editing " + shown(session->path.c_str()) +
                       (session->modified ? ", its changes unsaved" : "");
    return true;
}

void session_discard(editor_session* session)
{
    if (session->modified && session->taken_recovery_whole && !session->taken_recovery.empty()) {
        remove_recovery(session->taken_recovery.c_str());
        session->taken_recovery.clear();
    }
}

void session_move_to(editor_session* session, long row)
{
    // With no records `last` is -1 and the cursor becomes 0, so a cursor of 0 does not prove that
    // there is a record under it.
    long last = session_records(session) - 1;
    session->cursor = std::max(0L, std::min(row, last));
}

bool session_target(const editor_session* session, cursor_target* target)
{
    if (session_records(session) == 0) {
        return false;
    }
    record_role role = index_role(session->index, session->cursor);
    // A record without an owner is a block and stands for itself; a part is named by its block,
    // with the block's place instead of the cursor's.
    const block* owner = role.owner != nullptr ? role.owner : role.record;
    *target = {role.record, owner, owner->name, role.side < 0 ? session->cursor : role.owner_index,
               role.side};
    return true;
}

bool session_find(editor_session* session, const std::string& text, bool backwards)
{
    long count = session_records(session);
    std::string wanted = ascii_upper_text(text);
    for (long step = 1; step <= count; ++step) {
        long row = ((session->cursor + (backwards ? -step : step)) % count + count) % count;
        record_role role = index_role(session->index, row);
        // A part carries its block's name: only blocks are found.
        if (role.side < 0 && ascii_upper_text(role.record->name).find(wanted) != std::string::npos) {
            session->cursor = row;
            return true;
        }
    }
    return false;
}

bool session_take_recovery(editor_session* session, const std::string& name)
{
    block_pool pool{};
    block* recovered = nullptr;
    load_report report{};
    file_failure failure{};
    if (!read_recovery(name.c_str(), &pool, &recovered, &report, &failure)) {
        session->message = shown(name.c_str()) + " " + describe_failure(&failure) + "; it is left as it is";
        return false;
    }
    if (report.complete == 0) {
        free_pool(&pool);
        session->message = shown(name.c_str()) + " could not be read in full; it is left as it is";
        return false;
    }
    free_pool(&session->file.pool);
    session->file.pool = pool;
    session->file.list = recovered;
    session->file.file.keep_backup = true; // the data file as it stands is kept as .bak at the save
    session->taken_recovery = name;
    session->taken_recovery_whole = load_is_faithful(&report);
    session->undo.clear();
    session->redo.clear();
    session->undo_lines.clear();
    session->redo_lines.clear();
    session->modified = true;
    session->saved_depth = -1; // no undo leads back to the file's records
    session->cursor = 0;
    refresh_index(session);
    session->message = "the recovered blocks are unsaved changes now";
    if (!load_is_faithful(&report)) {
        session->message += "; " + describe_unread(&report);
    }
    return true;
}
