#include "editor/editor_fault.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "datafile/line_format.h"
#include "platform/fault.h"
#include "platform/textfile.h"
#include "text/convert.h"

// What the handler needs, made before any fault: a handler may allocate
// nothing and look at nothing else.
static const edit_session* watched = nullptr;
static fault_file kept{-1, false, {}, {}, {}};
static std::string kept_message;
static std::string lost_message;

// The terminal's own way back from the editor's screen: leave the second
// screen, show the cursor, plain attributes.
static const char terminal_reset[] = "\x1b[?1049l\x1b[?25h\x1b[0m\r\n";

static void keep_on_fault(int)
{
    const edit_session* session = watched;
    if (session == nullptr || !session->modified) {
        fault_file_drop(&kept);
        return;
    }
    // The place of the version last saved, which a save may have moved on.
    std::memcpy(kept.target, session->recovery.name, sizeof kept.target);
    // The records in batches of many lines, each line as a save writes it.
    static char batch[1 << 16];
    std::size_t used = 0;
    bool written = kept.fd >= 0;
    for (const block* record = session->file.list; written && record != nullptr; record = record->next) {
        if (used + RECORD_TEXT_MAX + 1 > sizeof batch) {
            written = fault_file_write(&kept, batch, used);
            used = 0;
        }
        std::size_t length = format_record(record, batch + used);
        used = static_cast<std::size_t>(text_end_line(batch + used + length - 1) - batch);
    }
    written = written && fault_file_write(&kept, batch, used) && fault_file_finish(&kept);
    fault_say(written ? kept_message.c_str() : lost_message.c_str());
}

void editor_fault_guard(edit_session* session)
{
    watched = session;
    file_failure failure{};
    if (session->recovery_placed && fault_file_make(session->recovery.name, &kept, &failure)) {
        // The folder, which stays when a save moves the recovery's name on to the new version.
        kept_message = "railblocks: edit ended by a fault of its own; the unsaved changes are kept in " +
                       shown(session->recovery.folder) + " for the next edit of the file\n";
    }
    lost_message = "railblocks: edit ended by a fault of its own; the unsaved changes could not be kept\n";
    fault_watch(keep_on_fault, terminal_reset);
}

void editor_fault_release()
{
    fault_watch(nullptr, nullptr);
    fault_file_drop(&kept);
    watched = nullptr;
}

void editor_fault_planted(const edit_session* session)
{
    const char* planted = std::getenv("RAILBLOCKS_PLANT_FAULT");
    if (planted == nullptr || !session->modified) {
        return;
    }
    if (std::strcmp(planted, "exception") == 0) {
        throw std::runtime_error("a fault planted by the tests");
    }
    for (const fault_signal& fault : FAULT_SIGNALS) {
        if (std::strcmp(planted, fault.name) == 0) {
            std::raise(fault.number);
        }
    }
}
