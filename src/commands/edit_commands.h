// `railblocks set`, `add`, `remove`, `rename` and `delete`: one edit of a
// data file, on the same loader, lock and safe save as the other commands.
#pragma once

#include <functional>

#include "blocks/block.h"
#include "edits/edits.h"

// Plans the edit of the list that starts at its argument.
typedef std::function<edit_plan(const block*)> edit_planner;

// Opens and loads the data file `path` (created when missing only with
// `create`), plans the edit with `plan`, makes it and saves the file; a
// `.bak` is kept only where the menu program's save keeps one (a load not
// read in full, a file changed by another program).  Writes nothing on
// success.  Returns the exit status: 0 done; 1 the edit is refused (why on
// standard error, the file untouched); 2 the file cannot be read or saved.
int edit_command(const char* path, bool create, const edit_planner& plan);
