#include "editor/editor_session.h"

#include <algorithm>
#include <cstring>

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
    session->saved_depth = 0;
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

// True when the roles of `count` records from `from` are one block and
// all of its parts, every flag of it met within them (or none at all), so
// that nothing outside them takes part in their relation.
static bool self_contained(const std::vector<record_role>& roles, std::size_t from, std::size_t count)
{
    for (std::size_t k = from; k < from + count; ++k) {
        const record_role& role = roles[k];
        bool block = role.side < 0;
        if (block != (k == from) || (block && role.missing_side >= 0) ||
            (!block && role.owner_index != static_cast<long>(from))) {
            return false;
        }
    }
    return true;
}

// Moves a place at or after `from` by `delta`.
static void shift(long* place, long from, long delta)
{
    *place += *place >= from ? delta : 0;
}

// Puts the roles of the records an edit made in place of those it took, so
// that an edit costs time in what it changes: only when both are one block
// with its parts, self-contained, and no block of the list misses a part
// (which would look for one past its own records); false otherwise, the
// roles left for a full refresh.
// True when the records of `change` keep the relation as it was: as many,
// each with the same name and side flags as the one it replaces.
static bool same_relation(const edit& change)
{
    if (change.before.size() != change.after.size()) {
        return false;
    }
    for (std::size_t k = 0; k < change.before.size(); ++k) {
        const block& a = change.before[k];
        const block& b = change.after[k];
        bool flags = a.left_part == b.left_part && a.right_part == b.right_part && a.top_part == b.top_part &&
                     a.bottom_part == b.bottom_part;
        if (!flags || std::strcmp(a.name, b.name) != 0) {
            return false;
        }
    }
    return true;
}

// The record now at place `at` of the list, found from the one before it,
// which an edit at `at` leaves where it was.
static const block* record_from(const editor_session* session, std::size_t at)
{
    return at == 0 ? session->file.list : session->roles[at - 1].record->next;
}

// The same roles for the new records of an edit that keeps the relation.
static void renew_records(editor_session* session, const edit& change)
{
    std::vector<record_role>& roles = session->roles;
    auto at = static_cast<std::size_t>(change.position);
    const block* record = record_from(session, at);
    for (std::size_t k = at; k < at + change.after.size(); ++k, record = record->next) {
        roles[k].record = record;
        for (long part : roles[k].parts) {
            if (part >= 0) {
                roles[static_cast<std::size_t>(part)].owner = record;
            }
        }
    }
}

static bool splice_roles(editor_session* session, const edit& change)
{
    std::vector<record_role>& roles = session->roles;
    auto at = static_cast<std::size_t>(change.position);
    std::size_t taken = change.before.size();
    if (at + taken <= roles.size() && same_relation(change)) {
        renew_records(session, change);
        return true;
    }
    bool missing =
        std::any_of(roles.begin(), roles.end(), [](const record_role& r) { return r.missing_side >= 0; });
    if (missing || at + taken > roles.size() || !self_contained(roles, at, taken)) {
        return false;
    }
    const block* start = record_from(session, at);
    std::vector<record_role> made = roles_of_span(start, static_cast<long>(change.after.size()));
    if (made.size() != change.after.size() || !self_contained(made, 0, made.size())) {
        return false;
    }
    for (record_role& role : made) {
        shift(&role.owner_index, 0, change.position);
        for (long& part : role.parts) {
            part += part >= 0 ? change.position : 0;
        }
    }
    auto delta = static_cast<long>(made.size()) - static_cast<long>(taken);
    long past = change.position + static_cast<long>(taken);
    roles.erase(roles.begin() + static_cast<long>(at), roles.begin() + past);
    roles.insert(roles.begin() + static_cast<long>(at), made.begin(), made.end());
    for (std::size_t k = at + made.size(); k < roles.size() && delta != 0; ++k) {
        shift(&roles[k].owner_index, past, delta);
        for (long& part : roles[k].parts) {
            shift(&part, past, delta);
        }
    }
    return true;
}

static bool make(editor_session* session, const edit& change)
{
    if (!apply_edit(&session->file.list, &session->file.pool, change)) {
        session->message = "out of memory: nothing was changed";
        return false;
    }
    session->cursor = change.position;
    if (!splice_roles(session, change)) {
        refresh_roles(session);
    }
    session_move_to(session, session->cursor);
    return true;
}

// Whether the records are the file's again, by the depth of the undo history.
static void note_depth(editor_session* session)
{
    session->modified = static_cast<long>(session->undo.size()) != session->saved_depth;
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
    if (static_cast<long>(session->undo.size()) < session->saved_depth) {
        session->saved_depth = -1; // the records as saved stood among the edits a new one drops
    }
    session->undo.push_back(plan.change);
    session->redo.clear();
    note_depth(session);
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
    note_depth(session);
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
                               : shown(path) + " " + outcome.failure.action + ": " + outcome.failure.reason;
        return false;
    }
    session->modified = false;
    session->saved_depth = static_cast<long>(session->undo.size());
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
    session->saved_depth = -1; // no undo leads back to the file's records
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
