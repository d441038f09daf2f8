/*
 * Answers the HTTP requests of a browser page that shows and edits one layout. web_state_of sets
 * up the state once; web_answer then takes each request, has the guard judge it, passes it to
 * route and adds the common headers. GET answers read the edit session, while POST answers change
 * it. The two sides are tied by state->version: answers with the layout's data carry it, a change
 * must name the current one, and a change that succeeds raises it by one. Refusals are answers
 * too, with a status and a message.
 */
#include "web/web_api.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "blocks/fields.h"
#include "blocks/rules.h"
#include "blocks/tracks.h"
#include "book/book.h"
#include "book/book_pdf.h"
#include "drawing/labelled_drawing.h"
#include "edits/field_text.h"
#include "platform/process.h"
#include "recovery/recovery.h"
#include "services/exchange.h"
#include "services/list.h"
#include "session/row_edits.h"
#include "text/convert.h"
#include "text/latin1.h"
#include "web/web_assets.h"

using json = nlohmann::json;

namespace {

// The page and its files run only the server's own scripts and styles; the
// book and a drawing, documents of their own, run none at all.
const char* const page_policy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'";
const char* const document_policy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; frame-ancestors 'none'; base-uri 'none'";

// Sent with status 409 by both change_answer and import_answer when the version given is not the
// current one.
const char* const stale_change = "the layout changed in another window: reload";

} // namespace

static web_response json_response(const json& value, int status = 200)
{
    web_response response;
    response.status = status;
    response.content_type = "application/json";
    // With the default handler, dump throws on a string that is not valid UTF-8; `replace` puts
    // U+FFFD in its place, so an answer still goes out. The -1 writes everything on one line.
    response.body = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return response;
}

// The short form of a refusal. It has the "ok" and "message" of change_answer's answers but no
// state, so the page learns no new version from it.
static web_response json_error(int status, const std::string& message)
{
    return json_response({{"ok", false}, {"message", message}}, status);
}

// A number of the query, or `fallback` when it is not given; false for one
// given that is no number.
static bool query_number(const web_request& request, const char* name, long fallback, long* value)
{
    std::string text;
    query_found found = query_value(request.target, name, &text);
    // An absent number and a badly escaped one both leave the fallback in `*value`, but only the
    // absent one counts as success.
    if (found != query_found::FOUND) {
        *value = fallback;
        return found == query_found::ABSENT;
    }
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "12x" leaves `end` at the x and is
    // refused. An empty text would leave `end` at its NUL and pass for 0, hence the test of its
    // own. Numbers out of range come back as the nearest limit of long, for the callers' range
    // checks to catch.
    if (text.empty() || *end != '\0') {
        return false;
    }
    *value = number;
    return true;
}

static json state_of(const web_state* state)
{
    const edit_session* session = state->session;
    // back() of an empty container is undefined, so an empty undo or redo list is told as null,
    // and otherwise the last edit in it is put into words.
    json undo = session->undo.empty() ? json(nullptr) : json(made_edit_words(session->undo.back()));
    json redo = session->redo.empty() ? json(nullptr) : json(made_edit_words(session->redo.back()));
    return {{"file", shown_latin1(session->path.c_str())},
            {"records", session_records(session)},
            {"modified", session->modified},
            {"version", state->version},
            {"undo", undo},
            {"redo", redo},
            {"recovery", !state->offered_recovery.empty()}};
}

// Answers one page of the table, sorted and filtered as the query asks. All parameters are checked
// before the kept order is touched, so a refused request leaves state->order as it was.
static web_response rows_answer(web_state* state, const web_request& request)
{
    long offset = 0;
    long limit = 0;
    long column = -1;
    long descending = 0;
    if (!query_number(request, "offset", 0, &offset) || !query_number(request, "limit", 100, &limit) ||
        !query_number(request, "sort", -1, &column) || !query_number(request, "desc", 0, &descending)) {
        return json_error(400, "offset, limit, sort and desc are numbers");
    }
    std::vector<std::string> header = table_header();
    // -1 is let through as a column because it is the default when the query names no sort. The
    // upper bound is the size of the header, so the last column is size - 1.
    if (offset < 0 || limit < 0 || limit > WEB_PAGE_LIMIT || column < -1 ||
        column >= static_cast<long>(header.size())) {
        return json_error(400, "a page is up to " + std::to_string(WEB_PAGE_LIMIT) +
                                   " rows from a row there is, sorted by a column there is");
    }
    table_view view;
    view.column = static_cast<int>(column);
    view.descending = descending != 0;
    std::string typed;
    query_found filter = query_value(request.target, "filter", &typed);
    if (filter == query_found::MALFORMED) {
        return json_error(400, "filter: badly escaped");
    }
    // A filter is searched for in the file's bytes, so it is converted as typed values are, and
    // one with a character beyond Latin-1 is refused with the reason.
    if (filter == query_found::FOUND && !typed_to_latin1(typed, true, &view.filter)) {
        return json_error(400, beyond_latin1_refusal("filter", typed));
    }
    // Has to come before the row count and the places below, which are read from state->order. The
    // version goes along with the view, so the order can be told from one made before a change.
    update_table_order(state->session, state->version, view, &state->order);
    long total = table_order_rows(state->session, state->order);
    json rows = json::array();
    // With offset 200, limit 100 and 250 rows, this gives rows 200 to 249. The sum is reached only
    // for a row below `total`, so a huge offset ends in an empty page and not in the addition.
    for (long row = offset; row < total && row < offset + limit; ++row) {
        long place = table_order_place(state->order, row);
        record_role role = index_role(state->session->index, place);
        rows.push_back({{"place", place}, {"part", role.side >= 0}, {"cells", table_row(role)}});
    }
    return json_response({{"version", state->version}, {"total", total}, {"header", header}, {"rows", rows}});
}

// A record's values as its form shows them: each field's text, the words
// it may be chosen from, and whether its track is there at all.
static json fields_of(const block* record)
{
    json fields = json::array();
    for (int field : value_fields()) {
        bool absent = field_of_absent_track(record, field);
        fields.push_back({{"field", field_name(field)},
                          {"text", shown_latin1(field_text(record, field).c_str())},
                          {"choices", field_choices(field)},
                          {"absent", absent}});
    }
    return fields;
}

// The fields of a new record's form: each blank, with its words.
static web_response blank_fields_answer()
{
    // Gives the same four keys for each field as fields_of, but reads no record, so it needs
    // neither a place nor the session.
    json fields = json::array();
    for (int field : value_fields()) {
        fields.push_back({{"field", field_name(field)},
                          {"text", ""},
                          {"choices", field_choices(field)},
                          {"absent", false}});
    }
    return json_response({{"fields", fields}});
}

static web_response record_answer(web_state* state, const web_request& request)
{
    long place = 0;
    cursor_target at{};
    // A missing place goes on as -1, so it is session_target_at that decides on it. `at` is filled
    // by that call and may be used only after it returned true.
    if (!query_number(request, "place", -1, &place) || !session_target_at(state->session, place, &at)) {
        return json_error(404, "there is no such record");
    }
    json parts = json::array();
    json free_sides = json::array();
    // Looked up by at.place and not by the place asked for, since the two can differ: the answer
    // carries both, as "block_place" and "place".
    record_role owner = index_role(state->session->index, at.place);
    for (int side = 0; side < SIDE_COUNT; ++side) {
        // A side with a record of its own is listed with that record's place. A side without one
        // is free only when its flag in the owner is 0; with the flag set it appears in neither
        // list.
        if (owner.parts[side] >= 0) {
            parts.push_back({{"side", side_name(side)}, {"place", owner.parts[side]}});
        } else if (side_flag(at.owner, side) == 0) {
            free_sides.push_back(side_name(side));
        }
    }
    return json_response({{"version", state->version},
                          {"place", place},
                          {"block_place", at.place},
                          {"name", shown_latin1(at.name.c_str())},
                          {"side", at.side < 0 ? json(nullptr) : json(side_name(at.side))},
                          {"fields", fields_of(at.record)},
                          {"parts", parts},
                          {"free_sides", free_sides}});
}

static web_response drawing_answer(web_state* state, const web_request& request)
{
    long place = 0;
    cursor_target at{};
    if (!query_number(request, "place", -1, &place) || !session_target_at(state->session, place, &at)) {
        // Refused in plain text and not in JSON, since the request is for an image.
        return plain_response(404, "there is no such record");
    }
    web_response response;
    response.content_type = "image/svg+xml";
    // Drawn from at.owner, while record_answer takes its fields from at.record.
    response.body = labelled_svg(draw_labelled(at.owner));
    return response;
}

static web_response check_answer(web_state* state)
{
    json problems = json::array();
    for (const file_problem& problem : session_check(state->session)) {
        long place = problem.line - 1;
        cursor_target at{};
        // A problem whose line leads to no record keeps its line and message and gets null for the
        // place, so it is still listed.
        json block_place = session_target_at(state->session, place, &at) ? json(at.place) : json(nullptr);
        problems.push_back({{"line", problem.line}, {"message", problem.message}, {"place", block_place}});
    }
    return json_response({{"version", state->version}, {"problems", problems}});
}

static web_response book_answer(web_state* state)
{
    web_response response;
    response.content_type = "text/html; charset=utf-8";
    const edit_session* session = state->session;
    // The book is gathered whole in the body before anything is sent. The problems are checked
    // anew for each book, so they match the records as they stand now.
    write_layout_book(
        [&](const std::string& piece) {
            response.body += piece;
            return true;
        },
        session->path, std::time(nullptr), session->file.list, session_check(session));
    // web_answer adds page_policy only where no policy is set yet. That one would refuse the
    // inline styles and data: images which document_policy allows.
    response.headers.emplace_back("Content-Security-Policy", document_policy);
    return response;
}

// What is left of `from`, appended to `*text`.  Returns false when a read failed.
static bool read_rest(std::FILE* from, std::string* text)
{
    char chunk[65536];
    for (std::size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, from)) > 0;) {
        text->append(chunk, got);
    }
    // fread returns 0 both at the end and on an error, and only ferror tells them apart. What was
    // read before an error stays in `*text`.
    return std::ferror(from) == 0;
}

// The book of the records as they stand printed to PDF by the browser that
// `book -o x.pdf` uses, or why it cannot be.
static web_response book_pdf_answer(web_state* state)
{
    std::string chromium = process_find_browser();
    if (chromium.empty()) {
        return plain_response(404, std::string("a PDF is printed by ") + process_browser_hint() +
                                       "; print the book from the browser instead");
    }
    // The file has no name to clean up and is deleted when closed, so every path from here on has
    // to reach the fclose below.
    std::FILE* printed = std::tmpfile();
    if (printed == nullptr) {
        return plain_response(503, std::string("no temporary file could be made: ") + std::strerror(errno));
    }
    const edit_session* session = state->session;
    // The problems and the time are taken once, outside the callback, so that each call of it
    // writes from the same ones, however often the print asks for the page.
    std::vector<file_problem> problems = session_check(session);
    std::time_t now = std::time(nullptr);
    int ending = 0;
    std::string why = print_to_pdf(
        chromium,
        [&](std::FILE* page, const book_pages* pages) {
            book_options options{};
            options.pages = pages;
            return write_layout_book(
                [page](const std::string& text) {
                    // A short write, as on a full disk, returns false and so reports the failure
                    // to the writer of the book.
                    return std::fwrite(text.data(), 1, text.size(), page) == text.size();
                },
                session->path, now, session->file.list, problems, options);
        },
        printed, &ending);
    web_response response;
    // The order matters: the print must have succeeded, then buffered bytes are flushed, then the
    // stream is set back to its start. C also requires a flush or a seek between writing a stream
    // and reading it.
    if (why.empty() && std::fflush(printed) == 0 && std::fseek(printed, 0, SEEK_SET) == 0) {
        response.content_type = "application/pdf";
        if (!read_rest(printed, &response.body)) {
            response = plain_response(503, std::string("the printed book could not be read: ") +
                                               std::strerror(errno));
        }
        response.headers.emplace_back("Content-Disposition", "inline; filename=\"layout.pdf\"");
    } else {
        response = plain_response(503, "the book could not be printed: " + why);
    }
    // Closed before the raise, which may not return.
    std::fclose(printed);
    if (ending != 0) {
        std::raise(ending); // the signal the print held off ends the server as it would have
    }
    return response;
}

static web_response export_answer(web_state* state, const web_request& request)
{
    // The first form's name is put in beforehand and serves a query that gives no format.
    std::string format = TABLE_FORMS[0].name;
    bool malformed = query_value(request.target, "format", &format) == query_found::MALFORMED;
    const table_form* form = malformed ? nullptr : table_form_named(format);
    if (form == nullptr) {
        return plain_response(400, "format: " + table_form_choices());
    }
    web_response response;
    response.content_type = form->content_type;
    (void)export_table(form->format, state->session->file.list, [&response](const std::string& piece) {
        response.body += piece;
        return true;
    });
    // `format` goes into the header only after table_form_named found a form for it; any other
    // text of the query was refused above.
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"layout." + format + "\"");
    return response;
}

// The values of an edit's body, as the data file's bytes.  Returns false
// with the refusal for a value no data file can hold or a body of the
// wrong shape.
static bool values_of(const json& body, std::vector<field_value>* values, std::string* refusal)
{
    // No "values" at all is no fault and leaves the list empty, as an edit such as a removal has
    // none to give.
    if (!body.contains("values")) {
        return true;
    }
    const json& given = body["values"];
    if (!given.is_array()) {
        *refusal = "values: a list of {field, value}";
        return false;
    }
    for (const json& item : given) {
        // Each key is looked for before it is read, and its type checked before get, which throws
        // on a value of another type.
        if (!item.is_object() || !item.contains("field") || !item.contains("value") ||
            !item["field"].is_string() || !item["value"].is_string()) {
            *refusal = "values: a list of {field, value}";
            return false;
        }
        field_value value{item["field"].get<std::string>(), ""};
        std::string typed = item["value"].get<std::string>();
        // JSON strings are UTF-8, hence the fixed `true`. The field's name is not checked here but
        // goes on as given. On a refusal the values before it are already in the list, which
        // make_edit then drops.
        if (!typed_to_latin1(typed, true, &value.value)) {
            *refusal = beyond_latin1_refusal(value.field, typed);
            return false;
        }
        values->push_back(value);
    }
    return true;
}

static bool text_of(const json& body, const char* key, std::string* bytes, std::string* refusal)
{
    // The refusals start with the key and a colon, the form that field_refused takes apart.
    if (!body.contains(key) || !body[key].is_string()) {
        *refusal = std::string(key) + ": a text is needed";
        return false;
    }
    std::string typed = body[key].get<std::string>();
    if (!typed_to_latin1(typed, true, bytes)) {
        *refusal = beyond_latin1_refusal(key, typed);
        return false;
    }
    return true;
}

// The field a refusal names ("through_speed: '70' is outside 5 to 60"), or "".
static std::string field_refused(const std::string& refusal)
{
    // Takes what stands before the first colon, or the whole text when there is none. In the
    // example above that is "through_speed", returned only if field_of_name knows it; for "op:
    // set, remove..." the word before the colon is looked up in the same way.
    std::string field = refusal.substr(0, refusal.find(':'));
    return field_of_name(field) >= 0 ? field : "";
}

// Makes the edit `body` asks for.  Returns false with the refusal.
static bool make_edit(edit_session* session, const json& body, std::string* refusal)
{
    // A missing or wrongly typed op becomes "" and place becomes -1, so neither makes get throw.
    // The empty op matches no branch and ends at the last refusal.
    std::string op = body.contains("op") && body["op"].is_string() ? body["op"].get<std::string>() : "";
    long place = body.contains("place") && body["place"].is_number_integer() ? body["place"].get<long>() : -1;
    std::vector<field_value> values;
    // Read before the op is looked at, so values of the wrong shape refuse even an edit that does
    // not use them.
    if (!values_of(body, &values, refusal)) {
        return false;
    }
    std::string text;
    if (op == "set") {
        return set_at(session, place, values, refusal);
    }
    if (op == "remove") {
        return remove_at(session, place, refusal);
    }
    if (op == "rename") {
        // The && keeps the order: the name is converted first, and the session is touched only
        // when that succeeded. Otherwise text_of has already written the refusal.
        return text_of(body, "name", &text, refusal) && rename_at(session, place, text, refusal);
    }
    if (op == "add_block") {
        return text_of(body, "name", &text, refusal) && add_block_of(session, text, values, refusal);
    }
    if (op == "add_part") {
        if (!text_of(body, "side", &text, refusal)) {
            return false;
        }
        // The side comes as a word and is needed as an index; a negative one means the word names
        // no side and must not go on to add_part_at.
        int side = side_of_name(text.c_str());
        if (side < 0) {
            *refusal = "side: left, right, top or bottom";
            return false;
        }
        return add_part_at(session, place, side, values, refusal);
    }
    *refusal = "op: set, remove, rename, add_block or add_part";
    return false;
}

// Takes the unsaved work offered (`take` true) or gives it up.
static bool answer_recovery(web_state* state, const json& body)
{
    // Unlike make_edit, this leaves its result in session->message, where change_answer reads it.
    edit_session* session = state->session;
    if (state->offered_recovery.empty()) {
        session->message = "no unsaved work is offered";
        return false;
    }
    if (!body.contains("take") || !body["take"].is_boolean()) {
        session->message = "take: true or false";
        return false;
    }
    bool done = true;
    if (body["take"].get<bool>()) {
        done = session_take_recovery(session, state->offered_recovery);
    } else {
        remove_recovery(state->offered_recovery.c_str());
        session->message = "the unsaved work of the earlier run is deleted";
    }
    // Cleared only now because both branches still read the path. The offer ends here whether or
    // not taking it worked, so a second answer is told that nothing is offered.
    state->offered_recovery.clear();
    return done;
}

// Answers every POST but the import: it checks the body and the version, makes the change, and
// sends the whole state back with the result.
static web_response change_answer(web_state* state, const std::string& path, const web_request& request)
{
    // The `false` turns exceptions off: a text that is no JSON comes back as a discarded value,
    // which the next line has to test.
    json body = json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        return json_error(400, "the body is no JSON object");
    }
    // A missing version is treated like an old one. When two windows both hold version 4 and one
    // makes an edit, the version is 5, and the other's request with 4 is refused before it touches
    // the session.
    if (!body.contains("version") || !body["version"].is_number_integer() ||
        body["version"].get<long>() != state->version) {
        return json_error(409, stale_change);
    }
    edit_session* session = state->session;
    std::string refusal;
    bool done = false;
    if (path == "/api/edit") {
        done = make_edit(session, body, &refusal);
        // make_edit reports through `refusal`, so its result is copied here, and a success clears
        // an older message. The other branches rely on session->message being set by the functions
        // they call.
        session->message = done ? "" : refusal;
    } else if (path == "/api/recovery") {
        done = answer_recovery(state, body);
    } else if (path == "/api/undo") {
        done = session_undo(session);
    } else if (path == "/api/redo") {
        done = session_redo(session);
    } else {
        // Stands for /api/save, the one path left of those that route sends here.
        done = session_save(session);
    }
    // Raised only on success, and before state_of, so that the answer already carries the version
    // the next change has to name. A save, an undo and a redo count as well as an edit.
    if (done) {
        ++state->version;
    }
    json answer = state_of(state);
    answer["ok"] = done;
    answer["message"] = shown_lines(session->message);
    // Lets the page point to the field at fault; it is "" when the message names none.
    if (!done) {
        answer["field"] = field_refused(session->message);
    }
    return json_response(answer, done ? 200 : 422);
}

// The records of the list that starts at `first`, as an edit's values.
static std::vector<block> values_of_list(const block* first)
{
    std::vector<block> values;
    for (const block* record = first; record != nullptr; record = record->next) {
        // Copied by value, so that import_answer can free the pool its records came from and keep
        // the values.
        values.push_back(*record);
    }
    return values;
}

// Takes the table of the body in place of every record, as one edit that
// undo gives back: read and refused as `import` reads and refuses it.
static web_response import_answer(web_state* state, const web_request& request)
{
    // The version comes in the query because the body is the table itself. The default -1 never
    // equals the state's version, which counts up from 0, so a request without one is refused as
    // stale.
    long version = -1;
    long replace = 0;
    std::string format;
    if (!query_number(request, "version", -1, &version) || !query_number(request, "replace", 0, &replace) ||
        query_value(request.target, "format", &format) == query_found::MALFORMED ||
        (!format.empty() && table_form_named(format) == nullptr)) {
        return json_error(400, "version and replace are numbers, format " + table_form_choices());
    }
    if (version != state->version) {
        return json_error(409, stale_change);
    }
    const char* input = "the table";
    block_pool pool{};
    block* records = nullptr;
    std::vector<std::string> faults;
    std::vector<std::string> warnings;
    // On failure the session has not been touched yet. The pool is freed on this path too, as on
    // each way out after it was handed over.
    if (!import_records(request.body, import_format_of(format, input, request.body), field_reading::TYPED,
                        input, &pool, &records, &faults, import_encoding::GUESSED, nullptr, &warnings)) {
        free_pool(&pool);
        return json_response({{"ok", false},
                              {"message", "the table is refused; nothing was changed"},
                              {"faults", import_fault_lines(faults, input)}},
                             422);
    }
    edit_session* session = state->session;
    long held = session_records(session);
    long taken = count_records(records);
    // Asked for only when import_removes_most says so. With 100 records held and 3 in the table,
    // the message names 97 to be removed; the answer's "replace" key tells this refusal from the
    // others, and the same request with a replace other than 0 goes through.
    if (import_removes_most(held, taken) && replace == 0) {
        free_pool(&pool);
        return json_response(
            {{"ok", false},
             {"replace", true},
             {"message", "the layout holds " + counted(held, "record") + " and the table " +
                             std::to_string(taken) + ": the import would remove " +
                             std::to_string(held - taken) +
                             " of them; import it with Replace to replace them all the same"}},
            422);
    }
    // One edit holds both the old list and the new one, so a single undo can bring back all the
    // records.
    edit change{0, values_of_list(session->file.list), values_of_list(records)};
    // `records` points into the pool and must not be used after this; the counts and the copies
    // were taken before.
    free_pool(&pool);
    if (!session_make(session, edit_plan{true, "", change}, {}, "the import of the table")) {
        return json_error(422, session->message);
    }
    // The import does not go through change_answer, so it has to raise the version itself, again
    // before state_of.
    ++state->version;
    json answer = state_of(state);
    answer["ok"] = true;
    // `held` was counted before the edit, so it still tells the old number.
    answer["message"] = counted(held, "record") + " replaced by " + std::to_string(taken);
    answer["warnings"] = warnings;
    return json_response(answer);
}

static web_response asset_answer(const std::string& path)
{
    // The bare address stands for the index page; any other path has to match an asset as it is.
    const web_asset* asset = find_web_asset(path == "/" ? "/index.html" : path);
    if (asset == nullptr) {
        return plain_response(404, "no such page");
    }
    web_response response;
    response.content_type = asset->content_type;
    response.body = std::string(asset->bytes);
    return response;
}

// Chooses the answer by method and path, with the query left to each answer to read.
static web_response route(web_state* state, const web_request& request)
{
    std::string path = target_path(request.target);
    if (request.method == "POST") {
        // This list and the branches of change_answer have to agree: a path added here without a
        // branch there would fall to its last one and save.
        bool change = path == "/api/edit" || path == "/api/undo" || path == "/api/redo" ||
                      path == "/api/save" || path == "/api/recovery";
        if (path == "/api/import") {
            return import_answer(state, request);
        }
        return change ? change_answer(state, path, request) : plain_response(404, "no such page");
    }
    // HEAD takes the same way as GET from here on, and its body is built as well.
    if (request.method != "GET" && request.method != "HEAD") {
        web_response refused = plain_response(405, "GET or POST");
        refused.headers.emplace_back("Allow", "GET, HEAD, POST");
        return refused;
    }
    if (path == "/api/state") {
        return json_response(state_of(state));
    }
    if (path == "/api/rows") {
        return rows_answer(state, request);
    }
    if (path == "/api/record") {
        return record_answer(state, request);
    }
    if (path == "/api/fields") {
        return blank_fields_answer();
    }
    if (path == "/api/check") {
        return check_answer(state);
    }
    if (path == "/drawing.svg") {
        web_response drawing = drawing_answer(state, request);
        // Set on whatever drawing_answer returned, its 404 included.
        drawing.headers.emplace_back("Content-Security-Policy", document_policy);
        return drawing;
    }
    if (path == "/book") {
        return book_answer(state);
    }
    if (path == "/book.pdf") {
        return book_pdf_answer(state);
    }
    if (path == "/export") {
        return export_answer(state, request);
    }
    // Any path not matched above is looked up among the assets, which give the 404 for an unknown
    // one.
    return asset_answer(path);
}

bool takes_import_body(const std::string& target)
{
    // Depends on the target alone, not on the method or the body, so it can be asked before a body
    // has been read.
    return target_path(target) == "/api/import";
}

web_state web_state_of(edit_session* session, const web_guard& guard)
{
    // The version starts at 0 and the order empty. The state keeps the pointer, so the session has
    // to outlive it.
    web_state state{session, guard, 0, {}, ""};
    // Recoveries are looked for only when the session has a place for them; otherwise the offer
    // stays empty, and state_of tells the page there is none.
    if (session->recovery_placed) {
        state.offered_recovery = find_recoveries(&session->recovery).current;
    }
    return state;
}

// The single way in for a request. The guard's verdict comes first, and only PASS reaches route,
// so no answer reads or changes the session before the request was judged.
web_response web_answer(web_state* state, const web_request& request)
{
    guard_verdict verdict = judge_request(state->guard, request);
    if (verdict == guard_verdict::TAKE_ONCE) {
        state->guard.once.clear(); // used up: the address it was in may be seen by others
    }
    web_response response = verdict == guard_verdict::PASS ? route(state, request)
                                                           : guard_response(state->guard, request, verdict);
    bool own_policy = false;
    // The book and the drawing bring a policy of their own. A second header would not replace it:
    // browsers apply all policies they are given, and page_policy would then refuse the inline
    // styles.
    for (const auto& header : response.headers) {
        own_policy = own_policy || header.first == "Content-Security-Policy";
    }
    if (!own_policy) {
        response.headers.emplace_back("Content-Security-Policy", page_policy);
    }
    // These go on every answer, refusals included. nosniff holds the browser to the content type
    // given, and no-store keeps it from showing an old state or drawing after a change.
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    response.headers.emplace_back("X-Frame-Options", "DENY");
    response.headers.emplace_back("Referrer-Policy", "same-origin");
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}
