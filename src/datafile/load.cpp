#include "datafile/loading.h"

#include <memory>
#include <new>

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

bool load_line(loading* load)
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
    // A blank line takes no record from the pool, so null here means that memory ran out.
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
        chain_append(&load->list, record, record);
    }
    return true;
}

block* load_blocks(std::FILE* stream, block_pool* pool, load_report* report)
{
    return load_blocks_observed(stream, pool, report, nullptr, nullptr);
}

block* load_blocks_observed(std::FILE* stream, block_pool* pool, load_report* report, line_observer observer,
                            void* context, bool in_place, bool hash)
{
    // On the heap: its reader's buffer is filled as it is read, and is too large for the stack.
    std::unique_ptr<loading> held(new (std::nothrow) loading);
    if (held == nullptr) {
        if (report != nullptr) {
            *report = load_report{};
        }
        return nullptr; // out of memory before the first line, as the report tells
    }
    loading& load = *held;
    load.pool = pool;
    load.observer = observer;
    load.context = context;
    load.found = load_report{};
    load.found.complete = 1;
    load.list = block_chain{nullptr, nullptr};
    data_lines_start(&load.lines, stream, hash);
    load.lines.in_place = in_place;
    // A file that can be read at any place is scanned in stretches first, else in rounds of the reader's
    // buffer.
    scan_helpers team{nullptr, 0, false, in_place && load_stretches(&load)};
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
    // A load cut short stops reading where it was.
    found.hashed = found.complete != 0 && load.lines.reader.hashing ? 1 : 0;
    found.content = found.hashed != 0 ? content_hash_of(&load.lines.reader.hashed) : 0;
    if (report != nullptr) {
        *report = found;
    }
    return load.list.first;
}
