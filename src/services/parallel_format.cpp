#include "services/parallel_format.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/process.h"

// How many pieces each thread is given at a time between two hand-ons:
// enough that one slow piece leaves the others work, few enough that the
// texts held at once stay a few megabytes.
static constexpr std::size_t PIECES_A_THREAD = 2;

// Calls `work(k)` for each k from `first` to before `end`, on this thread
// and up to `helpers` more, each taking the next piece not yet taken; the
// first exception is thrown once all have ended.
static void run_range(std::size_t first, std::size_t end, int helpers,
                      const std::function<void(std::size_t)>& work)
{
    std::atomic<std::size_t> next{first};
    std::exception_ptr failure;
    std::mutex failure_lock;
    auto take = [&] {
        for (std::size_t k = next++; k < end; k = next++) {
            try {
                work(k);
            } catch (...) {
                std::lock_guard<std::mutex> hold(failure_lock);
                failure = failure ? failure : std::current_exception();
                next = end; // no more pieces are begun
            }
        }
    };
    std::vector<std::thread> started;
    for (int i = 0; i < helpers && started.size() + 1 < end - first; ++i) {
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

// The helpers a run may start beside the calling thread.
static int helpers_here()
{
    return process_processors() - 1;
}

void work_pieces(std::size_t pieces, const std::function<void(std::size_t piece)>& work)
{
    run_range(0, pieces, helpers_here(), work);
}

bool format_pieces(std::size_t pieces,
                   const std::function<void(std::size_t piece, std::string* text)>& format,
                   const text_sink& sink)
{
    int helpers = helpers_here();
    std::size_t at_once =
        static_cast<std::size_t>(std::max(helpers, 0) + 1) * (helpers > 0 ? PIECES_A_THREAD : 1);
    std::vector<std::string> texts(std::min(at_once, pieces));
    for (std::size_t first = 0; first < pieces; first += texts.size()) {
        std::size_t end = std::min(pieces, first + texts.size());
        run_range(first, end, helpers, [&](std::size_t k) {
            // Appended to in a string of the thread's own: neighbours in `texts` share a cache line.
            std::string text = std::move(texts[k - first]);
            format(k, &text);
            texts[k - first] = std::move(text);
        });
        for (std::size_t k = 0; k < end - first; ++k) {
            if (!texts[k].empty() && !sink(texts[k])) {
                return false;
            }
            texts[k].clear();
        }
    }
    return true;
}
