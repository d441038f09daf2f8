#include "datafile/datafile.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "diagram/diagram.h"
#include "dialogue/prompt.h"
#include "platform/process.h"

static bool is_name_start(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

char* ask_file_name(char* buffer)
{
    for (;;) {
        clear_screen();
        std::fputs("\n\n\t\t\tEnter the name of a data file\n\t\t\t-----------------------------\n\n\n"
                   "Please enter a file name, \nor press Return for default file: ",
                   stdout);
        int got = read_line(buffer);
        if (got == 0) {
            return nullptr;
        }
        // A name longer than the buffer would be cut into the name of another file.
        if (got == 1 && is_name_start(buffer[0])) {
            return buffer;
        }
        if (got == 1 && buffer[0] == '\0') {
            std::strcpy(buffer, DEFAULT_FILE_NAME);
            return buffer;
        }
        std::fputs("\n\aError: Please enter a valid file name.\n", stdout);
        wait_for_enter();
        if (input_ended() != 0) {
            return nullptr;
        }
    }
}

// The default name's trailing blank is no part of the file's name on disk;
// any other name is used as typed.
const char* disk_name(const char* name)
{
    return std::strcmp(name, DEFAULT_FILE_NAME) == 0 ? "RAILDATA.DAT" : name;
}

static void put_quoted(const char* text, const char* suffix = "")
{
    std::fputc('\'', stdout);
    put_shown(text);
    std::fputs(suffix, stdout);
    std::fputc('\'', stdout);
}

static void put_file_error(const char* name, const file_failure* failure, const char* tail = "")
{
    std::fputs("\n\aError: The data file ", stdout);
    put_quoted(name);
    std::fprintf(stdout, " %s: ", failure->action);
    if (failure->folder != nullptr) {
        std::fputs("no new file can be made in the folder ", stdout);
        put_quoted(failure->folder);
        std::fputs(": ", stdout);
    }
    std::fprintf(stdout, "%s.%s\n", failure->reason, tail);
}

std::FILE* open_data_file_quietly(const char* path, bool create, data_file* file, file_failure* failure)
{
    *file = data_file{};
    file->loaded.complete = 1;
    file->stream = file_open_data(path, create, &file->state, failure);
    return file->stream;
}

std::FILE* open_data_file(const char* name, data_file* file)
{
    const char* path = disk_name(name);
    file_failure failure{};
    if (open_data_file_quietly(path, true, file, &failure) == nullptr) {
        put_file_error(path, &failure);
        wait_for_enter();
        return nullptr;
    }
    return file->stream;
}

// ---- loading ----------------------------------------------------------------

void data_lines_start(data_lines* lines, std::FILE* stream)
{
    text_reader_start(&lines->reader, stream);
    line_words_start(&lines->words);
    lines->number = 0;
    lines->ended_by_feed = true;
    lines->in_place = true;
}

bool data_lines_next(data_lines* lines)
{
    const char* plain = nullptr;
    std::size_t plain_length = 0;
    // The usual line is scanned where it stands; only a long or odd one is collected word by word.
    if (lines->in_place && text_take_plain_line(&lines->reader, WORD_LIMIT, &plain, &plain_length)) {
        lines->line = {plain, plain_length, false, false};
        ++lines->number;
        lines->ended_by_feed = true;
        return true;
    }
    line_words_start(&lines->words);
    bool any = false;
    for (;;) {
        const char* text = nullptr;
        std::size_t length = 0;
        text_piece piece = text_next_piece(&lines->reader, &text, &length);
        if (piece == TEXT_STRETCH) {
            line_words_add(&lines->words, text, length);
            any = true;
            continue;
        }
        if (piece == TEXT_END_OF_LINE || any) {
            // A last line without its line feed is a line all the same.
            ++lines->number;
            lines->ended_by_feed = piece == TEXT_END_OF_LINE;
            lines->line = line_words_text(&lines->words);
            return true;
        }
        return false;
    }
}

bool data_lines_take_usual(data_lines* lines, block* record)
{
    const char* text = nullptr;
    std::size_t available = lines->in_place ? text_window(&lines->reader, &text) : 0;
    if (available == 0) {
        return false;
    }
    // Near the end of the buffer the line is looked at in a copy, with zeros behind it.
    char tail[USUAL_LINE_WINDOW] = {};
    if (available < USUAL_LINE_WINDOW) {
        std::memcpy(tail, text, available);
        text = tail;
    }
    std::size_t taken = scan_usual_line(text, record);
    if (taken == 0) {
        return false;
    }
    text_skip(&lines->reader, taken);
    ++lines->number;
    lines->ended_by_feed = true;
    return true;
}

bool load_is_faithful(const load_report* report)
{
    return report->complete != 0 && report->lines_lost == 0 && report->after_mark == 0;
}

static void note_lost(load_report* report, long line)
{
    if (report->lines_lost++ == 0) {
        report->first_lost = line;
    }
}

// Everything one load holds while it reads the file.
struct loading {
    block_pool* pool;
    line_observer observer;
    void* context;
    load_report found;
    block* first;
    block* last;
    data_lines lines;
};

// Appending behind the last record keeps loading linear in the file's length.
static void append_loaded(loading* load, block* record)
{
    if (load->first == nullptr) {
        load->first = append_block(record, nullptr);
    } else {
        append_block(record, load->last);
    }
    load->last = record;
}

// Tells the observer, if any, of the usual line `line` and its record.
static void tell_usual(loading* load, long line, const block* record)
{
    if (load->observer == nullptr) {
        return;
    }
    line_report clean{};
    clean.fields = FIELD_COUNT;
    load->observer(load->context, line, &clean, record);
}

// Adds the record of a usual line, the line just counted.  Returns false
// when no memory was left for it (the load is then cut short).
static bool add_usual(loading* load, const block* scanned)
{
    block* record = new_block(load->pool);
    if (record == nullptr) {
        load->found.complete = 0;
        return false;
    }
    *record = *scanned;
    tell_usual(load, load->lines.number, record);
    append_loaded(load, record);
    return true;
}

// Reads the next line, usual or not, into the list.  Returns false at the
// end of the file and when the load is cut short.
static bool load_line(loading* load)
{
    // The usual line costs one pass and no report of its own.
    block scanned{};
    if (data_lines_take_usual(&load->lines, &scanned)) {
        return add_usual(load, &scanned);
    }
    if (!data_lines_next(&load->lines)) {
        return false;
    }
    // White space holds no record, but its line is judged all the same (a NUL byte in it).
    const line_text* text = &load->lines.line;
    bool blank = line_is_blank(text);
    block scratch{};
    block* record = blank ? &scratch : new_block(load->pool);
    if (record == nullptr) {
        load->found.complete = 0;
        return false;
    }
    line_report line{};
    scan_text(text, record, &line);
    if (!line_is_faithful(&line)) {
        note_lost(&load->found, load->lines.number);
    }
    if (load->observer != nullptr) {
        load->observer(load->context, load->lines.number, &line, blank ? nullptr : record);
    }
    if (!blank) {
        append_loaded(load, record);
    }
    return true;
}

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

namespace {

// The usual lines of one part, as a helper scanned them.
struct scan_part {
    const char* from;    // a line start
    const char* to;      // no line that starts here or later is scanned
    block_chunk* chunk;  // the records, linked in file order; null when none
    std::size_t count;   // usual lines scanned from `from` on
    const char* stopped; // where scanning stopped: `to`, or a line that is not usual
};

// One helper thread and the part it is given.
struct scan_helper {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    scan_part part;
    bool busy; // a part is given and not scanned yet
    bool quit;
};

// The helpers of one load, started when its file first fills the buffer.
struct scan_helpers {
    scan_helper* helpers; // null: none
    int count;
    bool tried;
};

} // namespace

// The least buffered text worth cutting into parts.
static constexpr std::size_t parallel_stretch = std::size_t{64} << 10;
// The most helpers a load starts.
static constexpr int most_helpers = 3;

static void scan_part_lines(scan_part* part)
{
    const char* p = part->from;
    part->count = 0;
    part->stopped = p;
    // Room for as many lines as start in the part, and no more: memory a
    // record does not fill would stay taken to the end of the run.
    std::size_t room = static_cast<std::size_t>(std::count(part->from, part->to, '\n')) + 1;
    part->chunk = new_chunk(room);
    if (part->chunk == nullptr) {
        return; // the lines are read one at a time, where the lack of memory is told
    }
    block* records = chunk_records(part->chunk);
    block* previous = nullptr;
    while (p < part->to && part->count < room) {
        block* record = &records[part->count];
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

static void stop_helpers(scan_helpers* team)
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
    *team = scan_helpers{nullptr, 0, true};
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

// Hands the chunk of `part` to the pool and its records, one line each,
// to the end of the list.
static void add_part(loading* load, scan_part* part)
{
    if (part->chunk == nullptr) {
        return;
    }
    block* records = chunk_records(part->chunk);
    adopt_chunk(load->pool, part->chunk);
    part->chunk = nullptr;
    if (part->count == 0) {
        return;
    }
    for (std::size_t i = 0; i < part->count; ++i) {
        tell_usual(load, load->lines.number + 1 + static_cast<long>(i), &records[i]);
    }
    load->lines.number += static_cast<long>(part->count);
    load->lines.ended_by_feed = true;
    block* first = &records[0];
    block* last = &records[part->count - 1];
    first->prev = load->last;
    if (load->first == nullptr) {
        load->first = first;
    } else {
        load->last->next = first;
    }
    last->next = nullptr;
    load->last = last;
}

// Releases the chunk of a part that is not taken.
static void drop_part(scan_part* part)
{
    free_chunk(part->chunk);
    part->chunk = nullptr;
}

// This thread's own part: its usual lines, up to `to`, straight into the
// list.  Returns where the reader stands after them; `*going` turns false
// when the load is cut short.
static const char* load_own_part(loading* load, const char* to, bool* going)
{
    const char* p = nullptr;
    while (text_window(&load->lines.reader, &p) > 0 && p < to) {
        block scanned{};
        if (!data_lines_take_usual(&load->lines, &scanned)) {
            break;
        }
        if (!add_usual(load, &scanned)) {
            *going = false;
            break;
        }
    }
    text_window(&load->lines.reader, &p);
    return p;
}

// Scans side by side the usual lines at the start of what the reader
// holds, when it holds enough to be worth it, and moves past those taken.
// Returns false when the load is cut short.
static bool load_in_parallel(loading* load, scan_helpers* team)
{
    const char* text = nullptr;
    std::size_t available = load->lines.in_place ? text_window(&load->lines.reader, &text) : 0;
    if (available < parallel_stretch || !start_helpers(team)) {
        return true;
    }
    // A line scanned in place has USUAL_LINE_WINDOW bytes of the buffer after its start.
    std::size_t span = available - USUAL_LINE_WINDOW;
    const char* limit = text + span;
    int parts = team->count + 1;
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
    const char* own_end = load_own_part(load, starts[1], &going);
    const char* p = own_end;
    for (int i = 0; i < team->count; ++i) {
        wait_for_part(&team->helpers[i]);
    }
    for (int i = 1; i < parts; ++i) {
        scan_part* part = &team->helpers[i - 1].part;
        if (going && p == starts[i]) {
            add_part(load, part);
            p = part->stopped;
        } else {
            drop_part(part);
        }
    }
    text_skip(&load->lines.reader, static_cast<std::size_t>(p - own_end));
    return going;
}

block* load_blocks(std::FILE* stream, block_pool* pool, load_report* report)
{
    return load_blocks_observed(stream, pool, report, nullptr, nullptr);
}

block* load_blocks_observed(std::FILE* stream, block_pool* pool, load_report* report, line_observer observer,
                            void* context, bool in_place)
{
    loading load; // its reader's buffer is filled as it is read
    load.pool = pool;
    load.observer = observer;
    load.context = context;
    load.found = load_report{};
    load.found.complete = 1;
    load.first = nullptr;
    load.last = nullptr;
    data_lines_start(&load.lines, stream);
    load.lines.in_place = in_place;
    scan_helpers team{nullptr, 0, false};
    bool going = true;
    while (going) {
        going = load_in_parallel(&load, &team) && load_line(&load);
    }
    stop_helpers(&team);
    load_report& found = load.found;
    found.lines = load.lines.number;
    found.after_mark = load.lines.reader.after_mark ? 1 : 0;
    if (found.after_mark != 0) {
        found.mark_line = load.lines.ended_by_feed ? load.lines.number + 1 : load.lines.number;
    }
    if (load.lines.reader.failed) {
        found.complete = 0;
        found.read_error = load.lines.reader.error;
    }
    if (report != nullptr) {
        *report = found;
    }
    return load.first;
}

static void tell_lost_lines(const load_report* report)
{
    if (report->lines_lost == 1) {
        std::fprintf(stdout, " 1 line could not be read as it stands (line %ld)", report->first_lost);
        return;
    }
    std::fprintf(stdout, " %ld lines could not be read as they stand (the first is line %ld)",
                 report->lines_lost, report->first_lost);
}

bool tell_load_problems(const char* name, const load_report* report)
{
    const char* path = disk_name(name);
    if (report->complete == 0) {
        std::fputs("\n\aError: The data file ", stdout);
        put_quoted(path);
        if (report->read_error != 0) {
            std::fprintf(stdout, " could not be read to its end: %s.", std::strerror(report->read_error));
        } else {
            std::fputs(" was read only in part, for lack of memory.", stdout);
        }
        std::fputs(" Only the blocks read before are in memory, so the file will not be saved over.\n",
                   stdout);
        wait_for_enter();
        return true;
    }
    if (load_is_faithful(report)) {
        return false;
    }
    std::fputs("\n\aWarning: The data file ", stdout);
    put_quoted(path);
    std::fputs(" was not read in full:", stdout);
    if (report->lines_lost > 0) {
        tell_lost_lines(report);
    }
    if (report->after_mark != 0) {
        std::fputs(report->lines_lost > 0 ? ", and" : "", stdout);
        std::fputs(" text after its end mark (Ctrl-Z) was not read", stdout);
    }
    std::fputs(". A save first keeps the file as it is now as ", stdout);
    put_quoted(path, ".bak");
    std::fputs(".\n", stdout);
    wait_for_enter();
    return true;
}

// ---- writing ----------------------------------------------------------------

void write_blocks(std::FILE* stream, const block* first)
{
    // Lines are formatted in the file's own form into one large batch, which
    // goes to the stream in one call; without memory for it a small one does.
    static constexpr std::size_t large_batch = std::size_t{1} << 20;
    std::unique_ptr<char[]> large(new (std::nothrow) char[large_batch]);
    char small[1 << 14];
    char* batch = large != nullptr ? large.get() : small;
    std::size_t batch_size = large != nullptr ? large_batch : sizeof small;
    std::size_t used = 0;
    long synced = 0;
    std::size_t unsynced = 0;
    for (const block* record = first; record != nullptr; record = record->next) {
        std::size_t length = format_record(record, batch + used);
        used = static_cast<std::size_t>(text_end_line(batch + used + length - 1) - batch);
        if (used + RECORD_TEXT_MAX + 1 <= batch_size && record->next != nullptr) {
            continue;
        }
        if (text_put(stream, batch, used) == 0) {
            return;
        }
        unsynced += used;
        used = 0;
        if (unsynced >= (std::size_t{4} << 20)) {
            text_start_writeback(stream, &synced); // lets the disk work while the rest is formatted
            unsynced = 0;
        }
    }
}

// ---- saving -----------------------------------------------------------------

static bool changed_on_disk(const char* path, const data_file* file)
{
    file_identity now{};
    if (!file_identity_of(path, &now)) {
        return false; // gone: nothing there to keep
    }
    return !file_same_version(&now, &file->state.identity);
}

int save_blocks_quietly(const char* path, data_file* file, const block* first, save_outcome* outcome,
                        save_steps* steps)
{
    *outcome = save_outcome{};
    if (file->loaded.complete == 0) {
        outcome->refusal = "was only partly read";
        return 0;
    }
    if (file->state.read_only) {
        outcome->refusal = "is read-only";
        return 0;
    }
    file_replacement replacement{};
    if (!file_begin_replace(path, &replacement, &outcome->failure, steps)) {
        return 0;
    }
    write_blocks(replacement.stream, first);
    outcome->changed = changed_on_disk(path, file);
    bool keep = outcome->changed || !load_is_faithful(&file->loaded);
    std::snprintf(outcome->backup, sizeof outcome->backup, "%s.bak", path);
    if (!file_finish_replace(&replacement, keep ? outcome->backup : nullptr, &file->stream,
                             &outcome->failure)) {
        return 0;
    }
    outcome->backup_kept = keep;
    return 1;
}

int save_blocks(const char* name, data_file* file, const block* first, save_steps* steps)
{
    const char* path = disk_name(name);
    save_outcome outcome{};
    if (save_blocks_quietly(path, file, first, &outcome, steps) == 0) {
        if (outcome.refusal != nullptr) {
            std::fputs("\n\aError: The data file ", stdout);
            put_quoted(path);
            std::fprintf(stdout, " %s, so it is left unchanged.\n", outcome.refusal);
        } else {
            put_file_error(path, &outcome.failure, " The file is left as it was.");
        }
        return 0;
    }
    if (outcome.changed) {
        std::fputs("\nAnother program changed the data file while it was open; its version is kept as ",
                   stdout);
    } else if (outcome.backup_kept) {
        std::fputs("\nThe data file as it was before this save is kept as ", stdout);
    }
    if (outcome.backup_kept) {
        put_quoted(outcome.backup);
        std::fputs(".\n", stdout);
    }
    return 1;
}
