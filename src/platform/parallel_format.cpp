#include "platform/parallel_format.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/process.h"

// How many pieces the ring holds for each formatting thread: enough that
// one slow piece leaves the others work, few enough that the texts held at
// once stay a few megabytes.
static constexpr std::size_t PIECES_A_THREAD = 2;

// The text handed on at a time: the pieces gathered to a MiB or so, for a
// file written a piece (a hundred KiB, in three writes) at a time took
// list's rows 1.4 times as long.
static constexpr std::size_t gathered_bytes = std::size_t{1} << 20;

namespace {

// Pieces' text gathered to be handed on.
struct gathering {
    std::string text;
    std::size_t pieces = 0; // whose text it holds
    std::size_t* handed;    // the pieces the sink took
};

} // namespace

// Hands the gathered text on, if any.  Returns false when the sink stopped.
static bool hand_gathered(gathering* gathered, const std::function<bool(const std::string&)>& sink)
{
    bool going = gathered->text.empty() || sink(gathered->text);
    *gathered->handed += going ? gathered->pieces : 0;
    gathered->text.clear();
    gathered->pieces = 0;
    return going;
}

// The pieces one after the other in this thread, each appended to those
// gathered before it.
static bool format_here(std::size_t pieces, const piece_format& format,
                        const std::function<bool(const std::string&)>& sink, gathering* gathered)
{
    for (std::size_t k = 0; k < pieces; ++k) {
        gathered->text = format(k, std::move(gathered->text));
        ++gathered->pieces;
        if (gathered->text.size() >= gathered_bytes && !hand_gathered(gathered, sink)) {
            return false;
        }
    }
    return hand_gathered(gathered, sink);
}

namespace {

// The pieces under way between the helpers that format them and this
// thread, which hands them on in order: a ring of texts, each piece's in
// the slot of its number, taken only once the piece a ring before it was
// handed on.
struct piece_ring {
    std::mutex lock;
    std::condition_variable ready_wait; // this thread waits for the piece it hands on next
    std::condition_variable room_wait;  // the helpers wait for a free slot
    std::vector<std::string> texts;
    std::vector<bool> ready;
    std::size_t pieces = 0;
    std::size_t next = 0;   // the next piece a helper takes
    std::size_t handed = 0; // the pieces handed on so far
    bool stop = false;      // the sink stopped, or a piece failed
    std::exception_ptr failure;
};

} // namespace

// A helper's loop: takes the next piece while the ring has room for it,
// formats it outside the lock, and puts it in its slot.
static void format_in_ring(piece_ring* ring, const piece_format& format)
{
    std::unique_lock<std::mutex> hold(ring->lock);
    std::size_t window = ring->texts.size();
    for (;;) {
        ring->room_wait.wait(hold, [&] {
            return ring->stop || ring->next >= ring->pieces || ring->next < ring->handed + window;
        });
        if (ring->stop || ring->next >= ring->pieces) {
            return;
        }
        std::size_t k = ring->next++;
        std::string text = std::move(ring->texts[k % window]);
        hold.unlock();
        text.clear();
        try {
            text = format(k, std::move(text));
        } catch (...) {
            hold.lock();
            ring->failure = ring->failure ? ring->failure : std::current_exception();
            ring->stop = true;
            ring->ready_wait.notify_all();
            ring->room_wait.notify_all();
            return;
        }
        hold.lock();
        ring->texts[k % window] = std::move(text);
        ring->ready[k % window] = true;
        // Only the piece handed on next is waited for; a later one is found ready when its turn comes.
        if (k == ring->handed) {
            ring->ready_wait.notify_one();
        }
    }
}

// Hands the pieces of `ring` to `sink` in order as each is there, gathered
// to a MiB or so.  Returns false when the sink stopped, or when a piece
// failed (`ring->failure`).
static bool hand_on_in_order(piece_ring* ring, const std::function<bool(const std::string&)>& sink,
                             gathering* gathered)
{
    std::size_t window = ring->texts.size();
    for (std::size_t k = 0; k < ring->pieces; ++k) {
        std::unique_lock<std::mutex> hold(ring->lock);
        ring->ready_wait.wait(hold, [&] { return ring->ready[k % window] || ring->stop; });
        if (!ring->ready[k % window]) {
            return false; // a piece failed
        }
        std::string text = std::move(ring->texts[k % window]);
        ring->ready[k % window] = false;
        hold.unlock();
        // A piece of a quarter MiB or more (JSON's) is handed on where it stands, uncopied: the
        // copy would cost more than its few writes.
        bool going = true;
        if (gathered->text.empty() && text.size() >= gathered_bytes / 4) {
            gathered->pieces = 1;
            std::swap(gathered->text, text);
            going = hand_gathered(gathered, sink);
            std::swap(gathered->text, text);
        } else {
            gathered->text += text;
            ++gathered->pieces;
            going = gathered->text.size() < gathered_bytes || hand_gathered(gathered, sink);
        }
        hold.lock();
        ring->texts[k % window] = std::move(text); // its room kept for the piece a ring later
        ++ring->handed;
        ring->room_wait.notify_one(); // one slot is free: one helper may take a piece into it
        if (!going) {
            return false;
        }
    }
    return hand_gathered(gathered, sink);
}

// Stops the helpers of `ring` (none begins another piece) and waits for them.
static void end_ring(piece_ring* ring, std::vector<std::thread>* helpers)
{
    {
        std::lock_guard<std::mutex> hold(ring->lock);
        ring->stop = true;
    }
    ring->ready_wait.notify_all();
    ring->room_wait.notify_all();
    for (std::thread& helper : *helpers) {
        helper.join();
    }
}

bool format_pieces(std::size_t pieces, const piece_format& format,
                   const std::function<bool(const std::string& text)>& sink, std::size_t* handed)
{
    std::size_t taken = 0;
    gathering gathered{{}, 0, handed != nullptr ? handed : &taken};
    // Every processor formats, and this thread hands on what they made as soon as it is there.
    std::size_t helpers = static_cast<std::size_t>(std::max(process_processors(), 1));
    if (helpers < 2 || pieces < 2) {
        return format_here(pieces, format, sink, &gathered);
    }
    piece_ring ring;
    ring.texts.resize(helpers * PIECES_A_THREAD);
    ring.ready.resize(ring.texts.size(), false);
    ring.pieces = pieces;
    std::vector<std::thread> started;
    for (std::size_t i = 0; i < helpers && i < pieces; ++i) {
        try {
            started.emplace_back(format_in_ring, &ring, std::cref(format));
        } catch (...) {
            break; // no thread (or no memory for one): those started do the work
        }
    }
    if (started.empty()) {
        return format_here(pieces, format, sink, &gathered);
    }
    bool going = false;
    try {
        going = hand_on_in_order(&ring, sink, &gathered);
    } catch (...) {
        end_ring(&ring, &started); // a sink that throws (memory) leaves no helper running
        throw;
    }
    end_ring(&ring, &started);
    if (ring.failure) {
        std::rethrow_exception(ring.failure);
    }
    return going;
}
