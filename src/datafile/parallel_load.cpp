#include "datafile/loading.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "datafile/usual_line.h"
#include "platform/process.h"

// ---- loading on several processors ------------------------------------------
//
// A large file's usual lines are scanned side by side: what the reader
// holds is cut at line starts into parts, helper threads scan the later
// parts into chunks of records of their own, linked in order, while this
// thread scans the first, and each chunk then joins the pool and its
// records the list, in file order.  A part is taken only as far as its
// lines are all usual and only when every part before it was taken whole,
// so that from the first other line on the file is read one line at a
// time, as if no helper had been there.

// One helper thread and the part it is given.
struct scan_helper {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    scan_part part;
    bool busy; // a part is given and not scanned yet
    bool quit;
};

// The least buffered text worth cutting into parts.
// (The fuzz build lowers it, so that its small inputs reach the helpers.)
#if defined(RAILBLOCKS_PARALLEL_STRETCH)
static constexpr std::size_t parallel_stretch = RAILBLOCKS_PARALLEL_STRETCH;
#else
static constexpr std::size_t parallel_stretch = std::size_t{64} << 10;
#endif
// The most helpers a load starts, one a processor this process may run on
// beside its own.
static constexpr int most_helpers = 15;

void scan_lines_into(scan_part* part)
{
    const char* p = part->from;
    part->count = 0;
    block* previous = nullptr;
    while (p < part->to && part->count < part->room) {
        block* record = &part->records[part->count];
        *record = block{};
        std::size_t taken = scan_usual_line(p, record);
        if (taken == 0) {
            break;
        }
        record->prev = previous;
        if (previous != nullptr) {
            previous->next = record;
        }
        previous = record;
        ++part->count;
        p += taken;
    }
    part->stopped = p;
}

std::size_t lines_starting(const char* from, const char* to)
{
    return static_cast<std::size_t>(std::count(from, to, '\n')) + 1;
}

void scan_part_lines(scan_part* part)
{
    // Room for as many lines as start in the part, and no more: memory a
    // record does not fill would stay taken to the end of the run.
    part->room = lines_starting(part->from, part->to);
    part->chunk = new_chunk(part->room);
    part->records = part->chunk != nullptr ? chunk_records(part->chunk) : nullptr;
    if (part->chunk == nullptr) {
        part->room = 0; // the lines are read one at a time, where the lack of memory is told
    }
    scan_lines_into(part);
}

static void run_helper(scan_helper* helper)
{
    std::unique_lock<std::mutex> hold(helper->lock);
    for (;;) {
        helper->wake.wait(hold, [helper] { return helper->busy || helper->quit; });
        if (helper->quit) {
            return;
        }
        hold.unlock();
        scan_part_lines(&helper->part);
        hold.lock();
        helper->busy = false;
        helper->wake.notify_all();
    }
}

void stop_helpers(scan_helpers* team)
{
    for (int i = 0; i < team->count; ++i) {
        scan_helper* helper = &team->helpers[i];
        {
            std::lock_guard<std::mutex> hold(helper->lock);
            helper->quit = true;
        }
        helper->wake.notify_all();
        helper->thread.join();
    }
    delete[] team->helpers;
    *team = scan_helpers{nullptr, 0, true, false};
}

// Starts the helpers, once, where there are processors for them.  Returns
// false when the load goes on without any.
static bool start_helpers(scan_helpers* team)
{
    if (team->tried) {
        return team->count > 0;
    }
    team->tried = true;
    int wanted = process_processors() - 1;
    wanted = wanted < most_helpers ? wanted : most_helpers;
    if (wanted < 1) {
        return false;
    }
    team->helpers = new (std::nothrow) scan_helper[static_cast<std::size_t>(wanted)];
    if (team->helpers == nullptr) {
        return false;
    }
    for (; team->count < wanted; ++team->count) {
        scan_helper* helper = &team->helpers[team->count];
        helper->busy = false;
        helper->quit = false;
        helper->part = scan_part{};
        try {
            helper->thread = std::thread(run_helper, helper);
        } catch (...) {
            break; // no more threads to be had: those started share the work
        }
    }
    if (team->count == 0) {
        delete[] team->helpers;
        team->helpers = nullptr;
    }
    return team->count > 0;
}

static void give_part(scan_helper* helper, const char* from, const char* to)
{
    {
        std::lock_guard<std::mutex> hold(helper->lock);
        helper->part.from = from;
        helper->part.to = to;
        helper->busy = true;
    }
    helper->wake.notify_all();
}

static void wait_for_part(scan_helper* helper)
{
    std::unique_lock<std::mutex> hold(helper->lock);
    helper->wake.wait(hold, [helper] { return !helper->busy; });
}

// The first line start after `at` and before `end`, or `end`.
static const char* next_line_start(const char* at, const char* end)
{
    const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    return feed != nullptr ? static_cast<const char*>(feed) + 1 : end;
}

void add_part(loading* load, scan_part* part)
{
    if (part->chunk != nullptr) {
        adopt_chunk(load->pool, part->chunk);
        part->chunk = nullptr;
    }
    if (part->count == 0) {
        return;
    }
    block* records = part->records;
    for (std::size_t i = 0; i < part->count && load->observer != nullptr; ++i) {
        tell_usual(load, load->lines.number + 1 + static_cast<long>(i), &records[i]);
    }
    load->lines.number += static_cast<long>(part->count);
    load->lines.ended_by_feed = true;
    chain_append(&load->list, &records[0], &records[part->count - 1]);
}

void drop_part(scan_part* part)
{
    free_chunk(part->chunk);
    part->chunk = nullptr;
}

// This thread's own part: the usual lines from `from` up to `to`, straight
// into the list.  It reads the buffer where it stands, as the helpers do,
// and leaves the reader alone, so that the buffer cannot be refilled under
// the helpers while they read it.  Returns where the lines taken end;
// `*going` turns false when the load is cut short.
static const char* load_own_part(loading* load, const char* from, const char* to, bool* going)
{
    const char* p = from;
    while (p < to) {
        block scanned{};
        std::size_t taken = scan_usual_line(p, &scanned);
        if (taken == 0) {
            break;
        }
        p += taken;
        ++load->lines.number;
        load->lines.ended_by_feed = true;
        if (!add_usual(load, &scanned)) {
            *going = false;
            break;
        }
    }
    return p;
}

// Scans side by side the usual lines at the start of what the reader
// holds, when it holds enough to be worth it, and moves past those taken.
// Returns false when the load is cut short.
bool load_in_parallel(loading* load, scan_helpers* team)
{
    const char* text = nullptr;
    std::size_t available = load->lines.in_place ? text_window(&load->lines.reader, &text) : 0;
    if (team->given_up || available < parallel_stretch) {
        return true;
    }
    // A file that begins with a line of another shape is read line by line, with no helper started.
    block probe{};
    if (!team->tried && scan_usual_line(text, &probe) == 0) {
        team->given_up = true;
        return true;
    }
    // A line scanned in place has USUAL_LINE_WINDOW bytes of the buffer after its start.
    std::size_t span = available - USUAL_LINE_WINDOW;
    // Each part is a stretch at least: less than two are scanned by this thread alone.
    std::size_t stretches = span / parallel_stretch;
    if (stretches < 2 || !start_helpers(team)) {
        return true;
    }
    const char* limit = text + span;
    int parts = static_cast<int>(std::min(stretches, static_cast<std::size_t>(team->count) + 1));
    const char* starts[most_helpers + 2];
    starts[0] = text;
    for (int i = 1; i < parts; ++i) {
        auto share = span * static_cast<std::size_t>(i) / static_cast<std::size_t>(parts);
        starts[i] = next_line_start(text + share, limit);
    }
    starts[parts] = limit;
    for (int i = 1; i < parts; ++i) {
        give_part(&team->helpers[i - 1], starts[i], starts[i + 1]);
    }
    bool going = true;
    const char* p = load_own_part(load, text, starts[1], &going);
    for (int i = 1; i < parts; ++i) {
        wait_for_part(&team->helpers[i - 1]);
    }
    // Only now, with every helper done with the buffer, may the reader move on and refill it.
    for (int i = 1; i < parts; ++i) {
        scan_part* part = &team->helpers[i - 1].part;
        if (going && p == starts[i]) {
            add_part(load, part);
            p = part->stopped;
        } else {
            drop_part(part);
        }
    }
    text_skip(&load->lines.reader, static_cast<std::size_t>(p - text));
    if (p < limit) {
        // A line of another shape: from here on the file is read line by line, and
        // helpers handed one line at a time would only cost more than they save.
        stop_helpers(team);
        team->given_up = true;
    }
    return going;
}
