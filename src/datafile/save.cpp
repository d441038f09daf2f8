#include "datafile/datafile.h"

#include <cstdio>
#include <memory>
#include <new>

#include "datafile/line_format.h"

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
    bool keep = outcome->changed || file->keep_backup || !load_is_faithful(&file->loaded);
    std::snprintf(outcome->backup, sizeof outcome->backup, "%s.bak", path);
    if (!file_finish_replace(&replacement, keep ? outcome->backup : nullptr, &file->stream,
                             &outcome->failure)) {
        return 0;
    }
    outcome->backup_kept = keep;
    return 1;
}
