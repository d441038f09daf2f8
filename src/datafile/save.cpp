#include "datafile/datafile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "datafile/line_format.h"
#include "platform/parallel_format.h"
#include "platform/process.h"
#include "text/content_hash.h"

namespace {

// How far a write has come, for the hints that let the disk work while the
// rest is formatted, and the hash of what it wrote, when asked for.
struct write_progress {
    long synced;
    std::size_t unsynced;
    content_hasher* hasher;
};

} // namespace

// Writes `length` bytes of lines; false when the write failed.
static bool put_lines(std::FILE* stream, const char* text, std::size_t length, write_progress* progress)
{
    if (text_put(stream, text, length) == 0) {
        return false;
    }
    if (progress->hasher != nullptr) {
        content_hash_add(progress->hasher, text, length);
    }
    progress->unsynced += length;
    if (progress->unsynced >= (std::size_t{4} << 20)) {
        text_start_writeback(stream, &progress->synced);
        progress->unsynced = 0;
    }
    return true;
}

// Writes the records from `first` on formatted into batches in this thread,
// a large batch or, without memory for it, a small one.
static void write_in_batches(std::FILE* stream, const block* first, write_progress* progress)
{
    static constexpr std::size_t large_batch = std::size_t{1} << 20;
    std::unique_ptr<char[]> large(new (std::nothrow) char[large_batch]);
    char small[1 << 14];
    char* batch = large != nullptr ? large.get() : small;
    std::size_t batch_size = large != nullptr ? large_batch : sizeof small;
    std::size_t used = 0;
    for (const block* record = first; record != nullptr; record = record->next) {
        std::size_t length = format_record(record, batch + used);
        used = static_cast<std::size_t>(text_end_line(batch + used + length - 1) - batch);
        if (used + RECORD_TEXT_MAX + 1 <= batch_size && record->next != nullptr) {
            continue;
        }
        if (!put_lines(stream, batch, used, progress)) {
            return;
        }
        used = 0;
    }
}

// The record `count` records after `first`, or null.
static const block* record_after(const block* first, std::size_t count)
{
    for (; first != nullptr && count > 0; --count) {
        first = first->next;
    }
    return first;
}

// Appends the lines of the piece that begins at `record` to `room`.
static std::string format_piece(const block* record, std::string room)
{
    char line[RECORD_TEXT_MAX + 1];
    for (std::size_t n = 0; record != nullptr && n < RECORDS_A_PIECE; ++n, record = record->next) {
        std::size_t length = format_record(record, line);
        room.append(line, static_cast<std::size_t>(text_end_line(line + length - 1) - line));
    }
    return room;
}

// Writes the records from `first` formatted in pieces on every processor,
// counting in `*written` the pieces written.  Throws std::bad_alloc when
// memory for the pieces runs out, the pieces written before it written.
static void write_in_pieces(std::FILE* stream, const block* first, write_progress* progress,
                            std::size_t* written)
{
    std::vector<const block*> starts;
    std::size_t count = 0;
    for (const block* record = first; record != nullptr; record = record->next, ++count) {
        if (count % RECORDS_A_PIECE == 0) {
            starts.push_back(record);
        }
    }
    auto format = [&starts](std::size_t piece, std::string room) {
        return format_piece(starts[piece], std::move(room));
    };
    auto put = [&](const std::string& text) { return put_lines(stream, text.data(), text.size(), progress); };
    format_pieces(starts.size(), format, put, written);
}

void write_blocks(std::FILE* stream, const block* first, content_hasher* hasher)
{
    write_progress progress{0, 0, hasher};
    if (process_processors() < 2) {
        write_in_batches(stream, first, &progress); // no helpers to share the pieces out to
        return;
    }
    std::size_t written = 0;
    try {
        write_in_pieces(stream, first, &progress, &written);
    } catch (const std::bad_alloc&) {
        // The records not yet written go out in batches from this thread: a save must not fail for
        // want of memory it can do without.
        write_in_batches(stream, record_after(first, written * RECORDS_A_PIECE), &progress);
    }
}

// Whether what stands at the target's name is no longer the file loaded:
// another version, another file, a link, or nothing.
static bool changed_on_disk(const data_file* file, bool* present)
{
    file_identity now{};
    file_entry entry = file_entry_of(file->state.target, &now);
    *present = entry != ENTRY_NONE;
    return entry != ENTRY_REGULAR || !file_same_version(&now, &file->state.identity);
}

// The failure names a folder held by the replacement, which ends with this
// function: the outcome keeps its own copy.  Returns 0.
static int keep_failure(save_outcome* outcome)
{
    if (outcome->failure.folder != nullptr) {
        std::snprintf(outcome->folder, sizeof outcome->folder, "%s", outcome->failure.folder);
        outcome->failure.folder = outcome->folder;
    }
    return 0;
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
    // A file opened before without a target of its own is saved at its path.
    bool opened = file->state.target[0] != '\0';
    const char* target = opened ? file->state.target : path;
    file_replacement replacement{};
    const file_state* loaded = opened ? &file->state : nullptr;
    if (!file_begin_replace(target, loaded, &replacement, &outcome->failure, steps)) {
        return keep_failure(outcome);
    }
    // A file whose load was hashed is hashed as it is saved, for whoever would read it again for it.
    std::unique_ptr<content_hasher> hasher(file->loaded.hashed != 0 ? new (std::nothrow) content_hasher
                                                                    : nullptr);
    if (hasher != nullptr) {
        content_hash_start(hasher.get());
    }
    write_blocks(replacement.stream, first, hasher.get());
    bool present = false;
    outcome->changed = opened && changed_on_disk(file, &present);
    present = present || !opened;
    bool keep = present && (outcome->changed || file->keep_backup || !load_is_faithful(&file->loaded));
    // The backup stands beside the file it keeps: a link's target keeps its data in its own folder.
    file_backup_name(target, outcome->backup);
    if (!file_finish_replace(&replacement, keep ? outcome->backup : nullptr, &file->stream,
                             &outcome->failure)) {
        return keep_failure(outcome);
    }
    outcome->backup_kept = keep;
    outcome->other_names = !outcome->changed && file->state.links > 1 ? file->state.links - 1 : 0;
    // The file on disk is now the list, whole: a later save of this run keeps
    // no backup of it, so that the backup stays the file as it was loaded.
    file->keep_backup = false;
    file->loaded.lines_lost = 0;
    file->loaded.first_lost = 0;
    file->loaded.after_mark = 0;
    file->loaded.mark_line = 0;
    file->loaded.hashed = hasher != nullptr ? 1 : 0;
    file->loaded.content = hasher != nullptr ? content_hash_of(hasher.get()) : 0;
    if (file->stream != nullptr) {
        (void)file_state_of_stream(file->stream, &file->state); // the file saved is the one held now
    }
    return 1;
}
