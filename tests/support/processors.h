// Running a piece of a test as on a machine of fewer processors.
#pragma once

#include <functional>

// More processors than any machine the tests run on has: on_processors then
// leaves the thread on all it has.
inline constexpr int EVERY_PROCESSOR = 1 << 16;

// Calls `work` with this thread confined to the first `count` processors it
// may use (all of them where it has no more), so that the helpers the
// program starts from it are as many as on a machine of that many, and then
// gives the thread back the processors it had.  Where the system cannot
// confine a thread, calls `work` as it is.  Returns whether the thread was
// confined.
bool on_processors(int count, const std::function<void()>& work);
