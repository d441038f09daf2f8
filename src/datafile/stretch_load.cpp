#include "datafile/loading.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "datafile/usual_line.h"
#include "platform/files.h"
#include "platform/textfile.h"
#include "platform/work_pieces.h"

// ---- a regular file read in stretches ---------------------------------------
//
// Each thread reads stretches of the file on its own and scans them, so that
// the reading is shared out as the scanning is.  A stretch is taken in its
// turn, in file order, where the lines taken before it end: its bytes then
// reach the hash in order while the threads go on scanning.  The first
// stretch that does not follow on, or stops at a line of another shape, ends
// the scan; the reader goes on from there line by line.

static constexpr std::int64_t stretch_bytes = LOAD_STRETCH_BYTES;

// The room a thread reads a stretch into: the stretch, the byte before it,
// the window a line's scan may look at past its end, and two bytes more.
static constexpr std::size_t stretch_room = static_cast<std::size_t>(stretch_bytes) + USUAL_LINE_WINDOW + 3;

// The rooms each thread reads stretches into: while a stretch it scanned
// waits for its turn, the thread reads and scans the next in another.
static constexpr std::size_t rooms_a_thread = 2;

// The most records a thread makes at a time for the stretches it scans:
// enough to be worth large pages.
static constexpr std::size_t records_at_a_time = BLOCK_CHUNK_LARGEST;

namespace {

// A thread's own room: for the bytes of its stretches, and for records.
struct stretch_worker {
    char* rooms[rooms_a_thread]; // `stretch_room` bytes each
    bool held[rooms_a_thread];   // a room's stretch waits for its turn; under the scan's lock
    block* records;              // the next unused record of the chunk the thread made last
    std::size_t left;            // and how many are left there
};

// A stretch scanned, as it waits for its turn.
struct scanned_stretch {
    std::int64_t start;   // the place its lines begin; -1 where none are to be taken
    std::int64_t stopped; // and where they end
    std::int64_t to;      // where the stretch ends
    const char* bytes;    // its lines, in a room of its thread's
    bool* held;           // that room's mark, cleared once the stretch's turn is over; or null
    bool done;            // scanned
};

// What the threads of one scan share.
struct stretch_scan {
    text_reader* reader;      // its stream is read, and its hash taken
    std::int64_t first;       // the place of the first stretch, a line start
    std::int64_t limit;       // no line that starts here or later is scanned
    std::size_t count;        // stretches
    std::size_t threads;      // that share them
    stretch_worker* workers;  // each thread's own room, by `work_pieces_by_worker`'s number
    scan_part* parts;         // each stretch's lines
    block_chunk** made;       // the chunk of records made for each stretch, if any
    scanned_stretch* waiting; // each stretch's, once scanned
    bool* taken;              // each stretch's, set in its turn
    std::mutex lock;
    std::condition_variable freed;  // a room's stretch had its turn
    std::size_t turn = 0;           // the stretch whose turn it is
    bool turning = false;           // a thread is taking the stretches whose turn it is
    std::int64_t end = 0;           // where the lines taken so far end; the turning thread's
    std::atomic<bool> ended{false}; // no later stretch will be taken
};

} // namespace

// Marks stretch `k` scanned and, unless another thread is at it, takes the
// stretches whose turn it is, each of them if its lines follow on from those
// taken before: scanned to its end, it lets the next follow on.  Hashing
// with the lock let go, so that the others go on meanwhile.
static void take_in_turn(stretch_scan* scan, std::size_t k, const scanned_stretch& scanned)
{
    std::unique_lock<std::mutex> hold(scan->lock);
    scan->waiting[k] = scanned;
    scan->waiting[k].done = true;
    if (scan->turning) {
        return; // the thread at it takes this one in its turn
    }
    scan->turning = true;
    for (; scan->turn < scan->count && scan->waiting[scan->turn].done; ++scan->turn) {
        const scanned_stretch* next = &scan->waiting[scan->turn];
        bool follows = !scan->ended && next->start == scan->end;
        if (follows) {
            hold.unlock();
            text_reader_hash(scan->reader, next->bytes,
                             static_cast<std::size_t>(next->stopped - next->start));
            hold.lock();
            scan->end = next->stopped;
            scan->taken[scan->turn] = true;
        }
        if (!follows || next->stopped < next->to) {
            scan->ended = true;
        }
        if (next->held != nullptr) {
            *next->held = false;
            scan->freed.notify_all();
        }
    }
    scan->turning = false;
}

// A room of the thread's whose stretch has had its turn, waited for; its
// mark in `*held`.
static char* claim_room(stretch_scan* scan, stretch_worker* worker, bool** held)
{
    std::unique_lock<std::mutex> hold(scan->lock);
    bool* mark = nullptr;
    scan->freed.wait(hold, [worker, &mark] {
        mark = std::find(worker->held, worker->held + rooms_a_thread, false);
        return mark != worker->held + rooms_a_thread;
    });
    *mark = true;
    *held = mark;
    return worker->rooms[mark - worker->held];
}

// Room in the thread's records for the `lines` of stretch `k`, its chunk
// made when the one before is full, for as many stretches as a thread's
// share of those left (a small file's threads make small chunks, whose
// pages are not taken for records never made); false when no memory is
// left.
static bool make_room(stretch_scan* scan, std::size_t k, stretch_worker* worker, std::size_t lines)
{
    if (worker->left < lines) {
        std::size_t stretches_left = scan->count - k;
        std::size_t share = (stretches_left + scan->threads - 1) / scan->threads;
        std::size_t records = std::max(lines, std::min(lines * share, records_at_a_time));
        scan->made[k] = new_chunk(records);
        if (scan->made[k] == nullptr) {
            return false;
        }
        worker->records = chunk_records(scan->made[k]);
        worker->left = records;
    }
    return true;
}

// Reads stretch `k` into the thread's room and scans the usual lines that
// begin in it, then takes them in their turn.
static void scan_stretch(stretch_scan* scan, std::size_t k, stretch_worker* worker)
{
    std::int64_t from = scan->first + static_cast<std::int64_t>(k) * stretch_bytes;
    std::int64_t to = std::min(from + stretch_bytes, scan->limit);
    scanned_stretch none{-1, -1, to, nullptr, nullptr, false};
    if (scan->ended) {
        take_in_turn(scan, k, none);
        return;
    }
    char* room = claim_room(scan, worker, &none.held);
    // The byte before a stretch tells whether a line begins at its first.
    std::int64_t begin = k == 0 ? from : from - 1;
    auto wanted = static_cast<std::size_t>(to - begin) + USUAL_LINE_WINDOW;
    if (file_read_at(scan->reader->stream, begin, room, wanted) != static_cast<long long>(wanted)) {
        take_in_turn(scan, k, none); // a read that failed is read again by the reader, which tells why
        return;
    }
    std::memset(room + wanted, 0, 2);
    const char* stop = room + (to - begin);
    const char* line = room;
    if (k != 0) {
        const void* feed = std::memchr(room, '\n', static_cast<std::size_t>(stop - room));
        if (feed == nullptr) {
            take_in_turn(scan, k, none); // no line begins in it: one longer than a usual line
            return;
        }
        line = static_cast<const char*>(feed) + 1;
    }
    scan_part* part = &scan->parts[k];
    part->from = line;
    part->to = stop;
    // Room for as many usual lines as could start in the stretch, found
    // without a pass over it to count them: what the stretch leaves of the
    // room goes to the thread's next stretch.
    part->room = usual_lines_within(static_cast<std::size_t>(stop - line));
    if (!make_room(scan, k, worker, part->room)) {
        part->room = 0; // the reader meets the lack of memory, and tells it
    }
    part->records = worker->records;
    scan_lines_into(part);
    worker->records += part->count;
    worker->left -= part->count;
    take_in_turn(scan, k,
                 {begin + (line - room), begin + (part->stopped - room), to, line, none.held, false});
}

bool load_stretches(loading* load)
{
    std::int64_t size = 0;
    std::int64_t first = 0;
    text_reader* reader = &load->lines.reader;
    if (!text_reader_reads_at(reader, &size, &first)) {
        return false;
    }
    // A line scanned in place has USUAL_LINE_WINDOW bytes of the file after its start.
    std::int64_t limit = size - static_cast<std::int64_t>(USUAL_LINE_WINDOW);
    if (limit - first < 2 * stretch_bytes) {
        return false;
    }
    auto count = static_cast<std::size_t>((limit - first + stretch_bytes - 1) / stretch_bytes);
    std::size_t workers = workers_for(count);
    if (workers < 2) {
        return false;
    }
    std::unique_ptr<char[]> rooms(new (std::nothrow) char[workers * rooms_a_thread * stretch_room]);
    std::unique_ptr<stretch_worker[]> each(new (std::nothrow) stretch_worker[workers]());
    std::unique_ptr<scan_part[]> parts(new (std::nothrow) scan_part[count]());
    std::unique_ptr<block_chunk*[]> made(new (std::nothrow) block_chunk*[count]());
    std::unique_ptr<scanned_stretch[]> waiting(new (std::nothrow) scanned_stretch[count]());
    std::unique_ptr<bool[]> taken(new (std::nothrow) bool[count]());
    auto scan = std::unique_ptr<stretch_scan>(new (std::nothrow) stretch_scan);
    if (rooms == nullptr || each == nullptr || parts == nullptr || made == nullptr || waiting == nullptr ||
        taken == nullptr || scan == nullptr) {
        return false;
    }
    for (std::size_t w = 0; w < workers; ++w) {
        for (std::size_t r = 0; r < rooms_a_thread; ++r) {
            each[w].rooms[r] = rooms.get() + (w * rooms_a_thread + r) * stretch_room;
        }
    }
    scan->reader = reader;
    scan->first = first;
    scan->limit = limit;
    scan->count = count;
    scan->threads = workers;
    scan->workers = each.get();
    scan->parts = parts.get();
    scan->made = made.get();
    scan->waiting = waiting.get();
    scan->taken = taken.get();
    scan->end = first;
    // One pointer for the work, so that handing it to the threads allocates nothing.
    stretch_scan* shared = scan.get();
    work_pieces_by_worker(count, [shared](std::size_t k, std::size_t worker) {
        scan_stretch(shared, k, &shared->workers[worker]);
    });
    // Every chunk goes to the pool, records of stretches not taken unused in it.
    for (std::size_t k = 0; k < count; ++k) {
        if (made[k] != nullptr) {
            adopt_chunk(load->pool, made[k]);
        }
        if (taken[k]) {
            add_part(load, &parts[k]);
        }
    }
    text_reader_move(reader, scan->end);
    return true;
}
