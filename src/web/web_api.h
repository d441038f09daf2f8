// The routes of the layout's web server: the page and its files, the
// table, a record's form and drawing, the edits, undo and redo, the save,
// the findings of check, the book and the exports, all of the session's
// records as they stand.  Every request passes the guard first; every
// answer carries the headers that keep a page of the server to itself.
// No socket here (web_server.h carries the requests).
#pragma once

#include <cstddef>
#include <string>

#include "session/session.h"
#include "web/web_guard.h"
#include "web/web_request.h"
#include "web/web_table.h"

// The largest body a request may have: an edit is a few hundred bytes;
// a table to import (POST /api/import), as large as a layout of a million
// records exports to and more.
inline constexpr std::size_t WEB_BODY_LIMIT = 1u << 20;
inline constexpr std::size_t WEB_IMPORT_LIMIT = 256u << 20;

// Whether a request for `target` may carry a table to import.  This
// function can't fail.
bool takes_import_body(const std::string& target);

// The rows a page of the table may ask for at once.
inline constexpr long WEB_PAGE_LIMIT = 1000;

// The server's state beside the session: the guard, and the version of
// the records, which every change counts up, so that a page can tell that
// another page changed them.
struct web_state {
    edit_session* session; // open and indexed; the caller owns it
    web_guard guard;
    long version;                 // counts every edit, undo, redo and save
    table_order order;            // the table's order as last asked for
    std::string offered_recovery; // unsaved work of an earlier run on this version of the file, until taken
                                  // or given up
};

// The state of a server on `session`, which must stay open while it
// serves, guarded by `guard`: the unsaved work an earlier run left of this
// version of the file is offered on the page.  This function can't fail,
// but for memory.
web_state web_state_of(edit_session* session, const web_guard& guard);

// The answer to `request`: the guard's refusal, or the route's answer.  A
// change is made only by a POST the guard passed, whose body names the
// version it was made on: an older one is refused (409) with "the layout
// changed in another window: reload" and nothing changed.  The routes of
// changes: /api/edit, /api/undo, /api/redo, /api/save, /api/recovery,
// which takes the unsaved work offered or gives it up, and /api/import,
// whose body is a table that takes the place of every record, as `import`
// reads and refuses it (more than half of the records removed only with
// `replace=1`), as one edit undo gives back.  This function
// can't fail, but for memory (std::bad_alloc, with nothing changed).
web_response web_answer(web_state* state, const web_request& request);
