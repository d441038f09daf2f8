/*
 * Holds what either piece of work throws in an exception pointer, so that the join is reached
 * before anything is thrown on.
 */
#include "platform/side_by_side.h"

#include <exception>
#include <system_error>
#include <thread>

void side_by_side(const std::function<void()>& beside, const std::function<void()>& here)
{
    std::exception_ptr beside_failed;
    // An exception leaving a thread's function would end the process through std::terminate.
    auto run_beside = [&] {
        try {
            beside();
        } catch (...) {
            beside_failed = std::current_exception();
        }
    };
    std::thread working;
    try {
        working = std::thread(run_beside);
        // NOLINTNEXTLINE(bugprone-empty-catch): with no thread to be had, the two run one after the other
    } catch (const std::system_error&) {
    }
    std::exception_ptr here_failed;
    try {
        here();
    } catch (...) {
        here_failed = std::current_exception();
    }
    // The join comes before `beside_failed` is read, as the thread writes it; not joinable means
    // no thread started, so `beside` has yet to run.
    if (working.joinable()) {
        working.join();
    } else {
        run_beside();
    }
    if (here_failed) {
        std::rethrow_exception(here_failed);
    }
    if (beside_failed) {
        std::rethrow_exception(beside_failed);
    }
}
