#include "editor/editor_session.h"

#include <algorithm>

#include "recovery/recovery.h"
#include "text/convert.h"

static void refresh_roles(editor_session* session)
{
    session->roles = roles_of(session->file.list);
    session_move_to(session, session->cursor);
}

// Where unsaved work of the version loaded or saved last would go.
static void place_recovery(editor_session* session)
{
    const file_state& state = session->file.file.state;
    const char* opened = state.target[0] != '\0' ? state.target : session->path.c_str();
    session->recovery_placed =
        recovery_place_of(opened, &state.identity, &session->recovery, &session->recovery_failure);
}

bool session_open(editor_session* session, const char* path)
{
    session->path = path;
    if (!open_command_file(session->path.c_str(), true, false, &session->file)) {
        return false;
    }
    session->cursor = 0;
    session->top = 0;
    session->modified = false;
    refresh_roles(session);
    place_recovery(session);
    return true;
}

void session_close(editor_session* session)
{
    close_command_file(&session->file);
    session->roles.clear();
}

long session_records(const editor_session* session)
{
    return static_cast<long>(session->roles.size());
}

static bool make(editor_session* session, const edit& change)
{
    if (!apply_edit(&session->file.list, &session->file.pool, change)) {
        session->message = "out of memory: nothing was changed";
        return false;
    }
    session->modified = true;
    session->cursor = change.position;
    refresh_roles(session);
    return true;
}

bool session_make(editor_session* session, const edit_plan& plan)
{
    if (!plan.done) {
        session->message = plan.refusal;
        return false;
    }
    if (!make(session, plan.change)) {
        return false;
    }
    session->undo.push_back(plan.change);
    session->redo.clear();
    return true;
}

bool session_undo(editor_session* session)
{
    if (session->undo.empty()) {
        session->message = "nothing to undo";
        return false;
    }
    if (!make(session, inverse_of(session->undo.back()))) {
        return false;
    }
    session->redo.push_back(session->undo.back());
    session->undo.pop_back();
    return true;
}

bool session_redo(editor_session* session)
{
    if (session->redo.empty()) {
        session->message = "nothing to redo";
        return false;
    }
    if (!make(session, session->redo.back())) {
        return false;
    }
    session->undo.push_back(session->redo.back());
    session->redo.pop_back();
    return true;
}

bool session_save(editor_session* session)
{
    const char* path = session->path.c_str();
    save_outcome outcome{};
    if (save_blocks_quietly(path, &session->file.file, session->file.list, &outcome) == 0) {
        session->message = outcome.refusal != nullptr
                               ? shown(path) + " " + outcome.refusal + ": not saved"
                               : shown(path) + " " + outcome.failure.action + ": " + outcome.failure.reason;
        return false;
    }
    session->modified = false;
    session->message = "saved " + shown(path);
    if (outcome.backup_kept) {
        session->message += "; the version before is kept as " + shown(outcome.backup);
    }
    if (!session->taken_recovery.empty()) {
        remove_recovery(session->taken_recovery.c_str());
        session->taken_recovery.clear();
    }
    // The run's lock goes with the old file: it is taken again on the one
    // saved, by the name the save replaced, never by a link that may point
    // elsewhere by now.
    std::string target = session->file.file.state.target[0] != '\0' ? session->file.file.state.target : path;
    std::fclose(session->file.file.stream);
    file_failure failure{};
    if (open_data_file_quietly(target.c_str(), false, &session->file.file, &failure) == nullptr) {
        session->message += "; but it could not be locked again (" + std::string(failure.reason) + ")";
        session->file.file.loaded.complete = 0; // no save over a file another run may hold
        return true;
    }
    place_recovery(session);
    return true;
}

void session_move_to(editor_session* session, long row)
{
    long last = session_records(session) - 1;
    session->cursor = std::max(0L, std::min(row, last));
}

std::string session_block_name(const editor_session* session, long row)
{
    if (row < 0 || row >= session_records(session)) {
        return "";
    }
    const record_role& role = session->roles[static_cast<std::size_t>(row)];
    return role.owner != nullptr ? role.owner->name : role.record->name;
}

bool session_find(editor_session* session, const std::string& text)
{
    long count = session_records(session);
    std::string wanted = ascii_upper_text(text);
    for (long step = 1; step <= count; ++step) {
        long row = (session->cursor + step) % count;
        if (ascii_upper_text(session->roles[static_cast<std::size_t>(row)].record->name).find(wanted) !=
            std::string::npos) {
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
        session->message =
            shown(name.c_str()) + " " + failure.action + ": " + failure.reason + "; it is left as it is";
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
    session->undo.clear();
    session->redo.clear();
    session->modified = true;
    session->cursor = 0;
    refresh_roles(session);
    session->message = "the recovered blocks are unsaved changes now";
    if (!load_is_faithful(&report)) {
        session->message += "; " + std::to_string(report.lines_lost) +
                            " of its lines could not be read as they "
                            "stand (the first is line " +
                            std::to_string(report.first_lost) + ")";
    }
    return true;
}
