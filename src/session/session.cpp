#include "session/session.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "datafile/file_words.h"
#include "datafile/output_file.h"
#include "platform/paths.h"
#include "recovery/recovery.h"
#include "session/edit_log.h"
#include "text/convert.h"

static void refresh_index(edit_session* session)
{
    if (!session->indexed) {
        return;
    }
    session->index = index_list(session->file.list);
    session_move_to(session, session->cursor);
}

// Where unsaved work of the version loaded or saved last would go, named by
// the hash of its bytes that the load or the save took, when it took one.
static void place_recovery(edit_session* session)
{
    // Named from the file opened, whose name the open fixed: a link at the path may point elsewhere by now.
    const file_state& state = session->file.file.state;
    const load_report& read = session->file.file.loaded;
    const std::uint64_t* content = read.hashed != 0 ? &read.content : nullptr;
    session->recovery_placed = recovery_place_of(state.target, &state.identity, content, &session->recovery,
                                                 &session->recovery_failure);
}

// What every open shares once the records are in: a fresh history, the
// index, and where unsaved work would go.
static void begin(edit_session* session, const open_options& options)
{
    const load_report* report = &session->file.file.loaded;
    session->message =
        load_is_faithful(report) ? "" : shown(session->path.c_str()) + ": " + describe_unread(report);
    session->cursor = 0;
    session->top = 0;
    session->first_column = 1;
    session->modified = false;
    session->saved_depth = 0;
    session->indexed = options.indexed;
    refresh_index(session);
    session->keeps_unsaved_work = options.keeps_unsaved_work;
    if (!session->keeps_unsaved_work) {
        return;
    }
    place_recovery(session);
    if (!session->recovery_placed) {
        std::string warning = recovery_unplaced_text(&session->recovery, &session->recovery_failure);
        session->message = session->message.empty() ? warning : session->message + "; " + warning;
    }
}

bool session_open(edit_session* session, const char* path, const open_options& options, open_outcome* outcome)
{
    session->path = path;
    open_outcome opened{};
    // A session that keeps unsaved work names its recovery by the bytes' hash, which the load can learn.
    if (!load_command_file(session->path.c_str(), options.use, &session->file, &opened, nullptr, nullptr,
                           options.keeps_unsaved_work)) {
        if (outcome != nullptr) {
            *outcome = opened;
        }
        return false;
    }
    begin(session, options);
    return true;
}

void session_adopt(edit_session* session, const char* path, const data_file& opened,
                   const open_options& options)
{
    session->path = path;
    session->file = command_file{};
    session->file.file = opened;
    session->file.list =
        load_blocks_observed(session->file.file.stream, &session->file.pool, &session->file.file.loaded,
                             nullptr, nullptr, true, options.keeps_unsaved_work);
    session->file.path = session->path.c_str();
    begin(session, options);
}

void session_close(edit_session* session)
{
    close_log(session);
    close_command_file(&session->file);
    session->index = list_index{};
}

long session_records(const edit_session* session)
{
    return session->indexed ? index_count(session->index) : count_records(session->file.list);
}

// The record right before the place of `change`, which it leaves where it
// was; the session owns the records its index looks at.
static block* record_before(edit_session* session, const edit& change)
{
    return change.position > 0 ? const_cast<block*>(index_role(session->index, change.position - 1).record)
                               : nullptr;
}

static bool make(edit_session* session, const edit& change)
{
    if (!session->indexed) {
        // The edit finds its place by a walk of the list, once.
        if (!apply_edit(&session->file.list, &session->file.pool, change)) {
            session->message = "out of memory: nothing was changed";
            return false;
        }
        return true;
    }
    bool made =
        change.position <= session_records(session) &&
        apply_edit_after(&session->file.list, &session->file.pool, change, record_before(session, change));
    if (!made) {
        session->message = "out of memory: nothing was changed";
        return false;
    }
    index_follow(&session->index, session->file.list, change);
    session->cursor = change.position;
    session_move_to(session, session->cursor);
    return true;
}

// Whether the records are the file's again, by the depth of the undo history.
static void note_depth(edit_session* session)
{
    session->modified = static_cast<long>(session->undo.size()) != session->saved_depth;
}

std::string made_edit_words(const made_edit& made)
{
    return made.described.empty() ? describe_edit(made.change) : made.described;
}

bool session_make(edit_session* session, const edit_plan& plan, const edit_lines& lines,
                  const std::string& described)
{
    if (!plan.done) {
        session->message = plan.refusal;
        return false;
    }
    if (!make(session, plan.change)) {
        return false;
    }
    if (static_cast<long>(session->undo.size()) < session->saved_depth) {
        session->saved_depth = -1; // the records as saved stood among the edits a new one drops
    }
    session->undo.push_back({plan.change, lines, described});
    session->redo.clear();
    note_depth(session);
    log_edit_lines(session, lines.made, made_edit_words(session->undo.back()));
    return true;
}

// Makes the last edit of `*from` again (`undoing`: its inverse), says so
// and logs it with `word` ("undone", "redone"), and moves it to `*to`.
static bool step_history(edit_session* session, std::vector<made_edit>* from, std::vector<made_edit>* to,
                         bool undoing, const char* word)
{
    const made_edit& last = from->back();
    if (!make(session, undoing ? inverse_of(last.change) : last.change)) {
        return false;
    }
    std::string said = std::string(word) + ": " + made_edit_words(last);
    session->message = said;
    log_edit_lines(session, undoing ? last.lines.undone : last.lines.made, said);
    to->push_back(last);
    from->pop_back();
    note_depth(session);
    return true;
}

bool session_undo(edit_session* session)
{
    if (session->undo.empty()) {
        session->message = "nothing to undo";
        return false;
    }
    return step_history(session, &session->undo, &session->redo, true, "undone");
}

bool session_redo(edit_session* session)
{
    if (session->redo.empty()) {
        session->message = "nothing to redo";
        return false;
    }
    return step_history(session, &session->redo, &session->undo, false, "redone");
}

// The records are the saved file's now: nothing unsaved, a recovery taken
// gone (its blocks are saved), and, `held` the file, where unsaved work of
// this version would go.
static void note_saved(edit_session* session, bool held)
{
    session->modified = false;
    session->saved_depth = static_cast<long>(session->undo.size());
    if (!session->taken_recovery.empty()) {
        remove_recovery(session->taken_recovery.c_str());
        session->taken_recovery.clear();
    }
    if (held && session->keeps_unsaved_work) {
        place_recovery(session);
    }
}

// "saved X", then how the save went, in one line.
static std::string said_of_save(const char* path, const save_outcome& outcome)
{
    std::string said = "saved " + shown(path);
    for (const std::string& sentence : describe_save(path, 1, &outcome)) {
        said += "; " + sentence;
    }
    return said;
}

bool session_save(edit_session* session, save_outcome* outcome)
{
    const char* path = session->path.c_str();
    save_outcome saved{};
    bool done = save_blocks_quietly(path, &session->file.file, session->file.list, &saved) != 0;
    if (outcome != nullptr) {
        *outcome = saved;
    }
    if (!done) {
        session->message = describe_save(path, 0, &saved)[0];
        return false;
    }
    session->message = said_of_save(path, saved);
    if (session->file.file.stream == nullptr) {
        note_saved(session, false);
        session->message += "; but it could not be locked again";
        session->file.file.loaded.complete = 0; // no save over a file another run may hold
        return true;
    }
    note_saved(session, true);
    return true;
}

copy_outcome session_write_copy(edit_session* session, const char* name, bool over)
{
    file_identity there{};
    if (!over && file_entry_of(name, &there) != ENTRY_NONE) {
        session->message = shown(name) + " is there already";
        return copy_outcome::THERE_ALREADY;
    }
    output_file out{};
    file_failure failure{};
    std::FILE* stream = output_begin(name, &session->file.file.state, &out, &failure);
    if (stream == nullptr) {
        session->message = describe_file_failure(name, &failure);
        return copy_outcome::FAILED;
    }
    write_blocks(stream, session->file.list);
    if (!output_finish(&out, &failure)) {
        session->message = describe_file_failure(name, &failure);
        return copy_outcome::FAILED;
    }
    session->message = "wrote " + counted(session_records(session), "record") + " to " + shown(name) +
                       "; still editing " + shown(session->path.c_str()) +
                       (session->modified ? ", its changes unsaved" : "");
    return copy_outcome::WRITTEN;
}

copy_outcome session_save_as(edit_session* session, const char* name, bool over)
{
    std::string old_path = session->path;
    copy_outcome written = session_write_copy(session, name, over);
    if (written != copy_outcome::WRITTEN) {
        return written;
    }
    data_file taken{};
    file_failure failure{};
    if (open_data_file_quietly(name, false, &taken, &failure) == nullptr) {
        session->message = "wrote " + shown(name) + " but cannot edit it: " + describe_failure(&failure) +
                           "; still editing " + shown(old_path.c_str());
        return copy_outcome::FAILED;
    }
    // Its lines are the records just written, read back in full.
    taken.loaded = load_report{};
    taken.loaded.complete = 1;
    taken.loaded.lines = count_records(session->file.list);
    if (session->file.file.stream != nullptr) {
        std::fclose(session->file.file.stream); // the file left is no longer held
    }
    session->file.file = taken;
    session->path = name;
    session->file.path = session->path.c_str();
    note_saved(session, true);
    session->message = "saved as " + shown(name) + ", which is edited now; " + shown(old_path.c_str()) +
                       " is left as it was saved last";
    return copy_outcome::WRITTEN;
}

void session_discard(edit_session* session)
{
    if (session->modified && session->taken_recovery_whole && !session->taken_recovery.empty()) {
        remove_recovery(session->taken_recovery.c_str());
        session->taken_recovery.clear();
    }
}

std::vector<file_problem> session_check(const edit_session* session)
{
    return check_records(session->file.list);
}

void session_move_to(edit_session* session, long row)
{
    long last = session_records(session) - 1;
    session->cursor = std::max(0L, std::min(row, last));
}

bool session_target(const edit_session* session, cursor_target* target)
{
    return session_target_at(session, session->cursor, target);
}

bool session_target_at(const edit_session* session, long row, cursor_target* target)
{
    if (row < 0 || row >= session_records(session)) {
        return false;
    }
    record_role role = index_role(session->index, row);
    const block* owner = role.owner != nullptr ? role.owner : role.record;
    *target = {role.record, owner, owner->name, role.side < 0 ? row : role.owner_index, role.side};
    return true;
}

bool session_find(edit_session* session, const std::string& text, bool backwards)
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

void session_take_records(edit_session* session, block_pool pool, block* records, const std::string& name,
                          bool whole)
{
    free_pool(&session->file.pool);
    session->file.pool = pool;
    session->file.list = records;
    session->file.file.keep_backup = true; // the data file as it stands is kept as .bak at the save
    session->taken_recovery = name;
    session->taken_recovery_whole = whole;
    session->undo.clear();
    session->redo.clear();
    session->modified = true;
    session->saved_depth = -1; // no undo leads back to the file's records
    session->cursor = 0;
    refresh_index(session);
}

bool session_take_recovery(edit_session* session, const std::string& name)
{
    block_pool pool{};
    block* recovered = nullptr;
    load_report report{};
    file_failure failure{};
    if (!read_recovery(name.c_str(), &pool, &recovered, &report, &failure)) {
        session->message = describe_file_failure(name.c_str(), &failure) + "; it is left as it is";
        return false;
    }
    if (report.complete == 0) {
        free_pool(&pool);
        session->message = shown(name.c_str()) + " could not be read in full; it is left as it is";
        return false;
    }
    session_take_records(session, pool, recovered, name, load_is_faithful(&report));
    session->message = "the recovered blocks are unsaved changes now";
    if (!load_is_faithful(&report)) {
        session->message += "; " + describe_unread(&report);
    }
    return true;
}

void session_changed_outside(edit_session* session)
{
    session->modified = true;
    session->saved_depth = -1;
}

bool session_keep_unsaved(edit_session* session)
{
    return session->recovery_placed &&
           write_recovery(&session->recovery, session->file.list, &session->recovery_failure);
}
