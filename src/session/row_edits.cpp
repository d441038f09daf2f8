/*
 * Turns a table row into an edit of the block or part there. A row is resolved by
 * session_target_at, the edit is planned at the block's place, and the plan goes with its command
 * lines to session_make, which applies it, records it for undo and logs it. The row lookup reads
 * the session's index, so the session must be an indexed one.
 */
#include "session/row_edits.h"

#include "text/convert.h"

// Makes `plan` with its command lines, or gives the reason it was not made.
static bool made(edit_session* session, const edit_plan& plan, const edit_lines& lines, std::string* refusal)
{
    // Stops here because session_make would copy the refusal into `session->message`.
    if (!plan.done) {
        *refusal = plan.refusal;
        return false;
    }
    if (session_make(session, plan, lines)) {
        return true;
    }
    *refusal = session->message;
    return false;
}

// Rows count from 0 in the code and from 1 in the message: row 4 is reported as 5.
static bool no_row(long row, std::string* refusal)
{
    *refusal = "there is no row " + std::to_string(row + 1);
    return false;
}

bool set_at(edit_session* session, long row, const std::vector<field_value>& values, std::string* refusal)
{
    cursor_target at{};
    if (!session_target_at(session, row, &at)) {
        return no_row(row, refusal);
    }
    // Returns before planning, so no undo entry or log line is made and the redo history stays.
    if (values.empty()) {
        return true;
    }
    // For a part, `at.place` is its block's row and `at.side` picks the part; for a block the side
    // is negative.
    edit_plan plan =
        plan_set(session->file.list, at.name.c_str(), at.side, values, &session->index, at.place);
    // The lines are drawn from `plan.change`, so a refused plan gets empty ones, which are not
    // used.
    return made(session, plan, plan.done ? set_lines(at.name, at.side, values, plan.change) : edit_lines{},
                refusal);
}

bool add_part_at(edit_session* session, long row, int side, const std::vector<field_value>& values,
                 std::string* refusal)
{
    cursor_target at{};
    if (!session_target_at(session, row, &at)) {
        return no_row(row, refusal);
    }
    // Takes the caller's `side`, not `at.side`: the row may be that of another part of the block.
    edit_plan plan =
        plan_add_part(session->file.list, at.name.c_str(), side, values, &session->index, at.place);
    return made(session, plan, add_lines(at.name, side, values), refusal);
}

bool remove_at(edit_session* session, long row, std::string* refusal)
{
    cursor_target at{};
    if (!session_target_at(session, row, &at)) {
        return no_row(row, refusal);
    }
    if (at.side >= 0) {
        edit_plan plan =
            plan_remove_part(session->file.list, at.name.c_str(), at.side, &session->index, at.place);
        // The lines are built from the part's record before `made` takes it out of the list.
        return made(session, plan, remove_lines(at.name, at.side, at.record), refusal);
    }
    edit_plan plan = plan_delete(session->file.list, at.name.c_str(), &session->index, at.place);
    return made(session, plan, plan.done ? delete_lines(at.name, plan.change) : edit_lines{}, refusal);
}

bool rename_at(edit_session* session, long row, const std::string& new_name, std::string* refusal)
{
    cursor_target at{};
    if (!session_target_at(session, row, &at)) {
        return no_row(row, refusal);
    }
    edit_plan plan =
        plan_rename(session->file.list, at.name.c_str(), new_name.c_str(), &session->index, at.place);
    // The plan gets the name as typed, the command lines what wanted_name makes of it.
    return made(session, plan, rename_lines(at.name, wanted_name(new_name.c_str())), refusal);
}

bool add_block_of(edit_session* session, const std::string& name, const std::vector<field_value>& values,
                  std::string* refusal)
{
    edit_plan plan = plan_add_block(session->file.list, name.c_str(), values, &session->index);
    // The side -1 stands for the block itself, not a part.
    return made(session, plan, add_lines(wanted_name(name.c_str()), -1, values), refusal);
}
