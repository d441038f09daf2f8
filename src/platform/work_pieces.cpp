#include "platform/work_pieces.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/process.h"

std::size_t workers_for(std::size_t pieces)
{
    auto processors = static_cast<std::size_t>(process_processors());
    return pieces < processors ? (pieces > 0 ? pieces : 1) : processors;
}

void work_pieces(std::size_t pieces, const std::function<void(std::size_t piece)>& work)
{
    work_pieces_by_worker(pieces, [&work](std::size_t piece, std::size_t) { work(piece); });
}

void work_pieces_by_worker(std::size_t pieces,
                           const std::function<void(std::size_t piece, std::size_t worker)>& work)
{
    // Each thread, this one too, takes the next piece not yet taken.
    std::size_t workers = workers_for(pieces);
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_lock;
    auto take = [&](std::size_t worker) {
        for (std::size_t k = next++; k < pieces; k = next++) {
            try {
                work(k, worker);
            } catch (...) {
                std::lock_guard<std::mutex> hold(failure_lock);
                failure = failure ? failure : std::current_exception();
                next = pieces; // no more pieces are begun
            }
        }
    };
    std::vector<std::thread> started;
    for (std::size_t worker = 1; worker < workers; ++worker) {
        try {
            started.emplace_back(take, worker);
        } catch (...) {
            break; // no thread (or no memory for one): the threads there are do the work
        }
    }
    take(0);
    for (std::thread& helper : started) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}
