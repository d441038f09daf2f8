// Two pieces of work done at once, for the steps of a large load or index
// that need not wait for each other.
#pragma once

#include <functional>

// Runs `beside` on a thread of its own and `here` on the caller's, and
// returns once both are done.  Where no thread can be had, `beside` runs
// on the caller's thread after `here`.  An exception of either is thrown
// again once both are done (`here`'s first).  This function can't fail
// but as the work does.
void side_by_side(const std::function<void()>& beside, const std::function<void()>& here);
