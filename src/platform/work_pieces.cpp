#include "platform/work_pieces.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/process.h"

void work_pieces(std::size_t pieces, const std::function<void(std::size_t piece)>& work)
{
    // Each thread, this one too, takes the next piece not yet taken.
    int helpers = process_processors() - 1;
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_lock;
    auto take = [&] {
        for (std::size_t k = next++; k < pieces; k = next++) {
            try {
                work(k);
            } catch (...) {
                std::lock_guard<std::mutex> hold(failure_lock);
                failure = failure ? failure : std::current_exception();
                next = pieces; // no more pieces are begun
            }
        }
    };
    std::vector<std::thread> started;
    for (int i = 0; i < helpers && started.size() + 1 < pieces; ++i) {
        try {
            started.emplace_back(take);
        } catch (...) {
            break; // no thread (or no memory for one): the threads there are do the work
        }
    }
    take();
    for (std::thread& helper : started) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}
