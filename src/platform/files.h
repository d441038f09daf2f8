// The system calls behind the data file: opening it without ever blocking,
// the lock that keeps one run per file, the identity that tells whether
// another program changed it, the safe replacement of its contents, and the
// copy kept as ".bak".  Everything here reports failure by returning false
// (or null) and filling a `file_failure`; it writes nothing to the console.
#pragma once

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Long enough for any path this layer builds.
#if defined(PATH_MAX)
inline constexpr int FILE_PATH_SIZE = PATH_MAX + 32;
#else
inline constexpr int FILE_PATH_SIZE = 4096 + 32;
#endif

// What tells one version of a file from another.
struct file_identity {
    std::uint64_t device;
    std::uint64_t inode;
    std::int64_t size;
    std::int64_t modified_seconds;
    std::int64_t modified_nanoseconds;
    std::int64_t changed_seconds; // the status change time, which no program can set back
    std::int64_t changed_nanoseconds;
};

// Why an operation failed: what could not be done ("cannot be read", ...),
// the reason in words, and the folder concerned when it is the folder's
// fault (null otherwise).  The action is a constant; the reason is the
// record's own copy, so that it stays whatever is called next; the folder
// belongs to the record it came with.
struct file_failure {
    const char* action;
    char reason[128];
    const char* folder;
};

// Fills `failure`, the reason copied (cut to fit).  This function can't
// fail.
void file_fail(file_failure* failure, const char* action, const char* reason, const char* folder = nullptr);

// What `file_open_data` learnt of the file it opened.
struct file_state {
    file_identity identity; // the file as opened
    bool created;           // it did not exist and was created empty
    bool locked;            // it holds this run's lock (false where the file system has none)
    bool read_only;         // the user may not write it
    unsigned mode;          // its permission bits
    std::uint32_t owner;    // its owner and group
    std::uint32_t group;
    unsigned links;              // the names it has (hard links)
    char target[FILE_PATH_SIZE]; // the name a save replaces: the path, or a symbolic link's target
};

// What a name stands for, links followed.
enum file_kind {
    FILE_KIND_NONE,    // nothing, or it cannot be looked at
    FILE_KIND_REGULAR, // a regular file
    FILE_KIND_FOLDER,
    FILE_KIND_DEVICE, // a character or block device
    FILE_KIND_OTHER,  // a FIFO, a socket, ...
};

// What `path` is.  This function can't fail.
file_kind file_kind_of(const char* path);

// Opens the data file `path` for reading and returns the stream, which the
// caller owns; closing it releases the lock.  A missing file is created
// empty when `create` is set (never through a dangling symbolic link), and
// refused otherwise.  Refuses, without ever
// waiting, anything that is not a regular file, a file that another run
// holds locked, and a file that cannot be read.  Takes the run's lock
// (where the file system has none the file is opened unlocked) and removes
// a temporary file that an interrupted save of this file left behind.  A
// `reader` (which never creates) takes no lock and removes nothing: it
// reads the file as last saved, which a save replaces whole, so that it
// sees the old file or the new one, never a mix, while a writer holds it.
// Returns null with `*failure` filled and nothing created or changed.
std::FILE* file_open_data(const char* path, bool create, file_state* state, file_failure* failure,
                          bool reader = false);

// The short name, in the folder of `path`, that a save of `path` uses for
// its new file ("new") or the staging of its backup ("bak"): ".rb-", a
// 64-bit hash of the file's name, a dot, the 32 bits of `random` in hex,
// and the suffix.  Short, so that a file whose name is near the system's
// limit still saves; its start (`file_temporary_prefix`) tells the next run
// on the same file what an interrupted save left; the random part keeps
// two saves apart.  `out` holds FILE_PATH_SIZE bytes; it is left empty when
// the name would not fit.  This function can't fail.
void file_temporary_name(const char* path, const char* suffix, std::uint32_t random, char* out);

// The start every temporary name of a save of `path` has (".rb-", the hash
// and the dot), without the folder.  `out` holds 32 bytes.  This function
// can't fail.
void file_temporary_prefix(const char* path, char* out);

// The name that keeps the old version of `path` at a save: `path` with
// ".bak" appended, in the same folder, its last part cut where the system's
// limit of 255 bytes a name would be passed.  `out` holds FILE_PATH_SIZE
// bytes.  This function can't fail.
void file_backup_name(const char* path, char* out);

// What stands at a name in its folder, seen without following a link.
enum file_entry {
    ENTRY_NONE,    // nothing
    ENTRY_REGULAR, // a regular file; `*identity` filled
    ENTRY_OTHER,   // a symbolic link, a folder, ...
    ENTRY_UNSEEN,  // the system cannot look (a name too long, a folder closed to the user): errno says why
};

// What stands at `path` itself, never following a link.  This function
// can't fail.
file_entry file_entry_of(const char* path, file_identity* identity);

// Fills `*identity` for the regular file at `path` (a link's target).
// Returns false when there is no such file.  This function can't fail otherwise.
bool file_identity_of(const char* path, file_identity* identity);

// Refreshes `*state` from the open data file `stream` (its identity,
// permission bits, owner, group and names), the name a save replaces and
// the lock as they were.  Returns false, `*state` untouched, when the
// system cannot tell.
bool file_state_of_stream(std::FILE* stream, file_state* state);

// True when both describe the same version of the same file.  This function
// can't fail.
inline bool file_same_version(const file_identity* a, const file_identity* b)
{
    return a->device == b->device && a->inode == b->inode && a->size == b->size &&
           a->modified_seconds == b->modified_seconds && a->modified_nanoseconds == b->modified_nanoseconds &&
           a->changed_seconds == b->changed_seconds && a->changed_nanoseconds == b->changed_nanoseconds;
}

// What a replacement did, step by step, for the tests to see.
struct save_steps {
    bool unnamed;       // the new file had no name until it was complete
    bool signals_held;  // the ending signals were held while it was written
    unsigned mode;      // the permission bits it was given
    bool folder_synced; // the folder was synced after the rename
    char synced_folder[FILE_PATH_SIZE];
    bool backup_kept; // the old file was kept as the backup
};

// A replacement in progress: the new file, open for writing.
struct file_replacement {
    int fd;
    std::FILE* stream; // where the new contents go
    bool unnamed;
    char target[FILE_PATH_SIZE];    // the file replaced (a symbolic link's target)
    char folder[FILE_PATH_SIZE];    // its folder
    char temporary[FILE_PATH_SIZE]; // the new file's name until the rename
    unsigned mode;
#if defined(_WIN32)
    void* handle; // the new file's handle
#else
    sigset_t previous; // the signal mask before the save
#endif
    save_steps* steps; // null, or where to note the steps
};

// Begins replacing the file named `target` itself (a name, never followed
// through a link, as `file_state.target` holds it): holds every catchable
// signal that would end the process, and creates the new file in the
// target's folder (unnamed where the system allows it, and locked by this
// run until it is in place), with the owner, group and permission bits of
// `loaded` (the file as it was opened), or with 0666 less the umask when
// `loaded` is null.  Returns true with `r->stream` open; false with
// `*failure` filled, the signals released and nothing created.  `steps`
// may be null.
bool file_begin_replace(const char* target, const file_state* loaded, file_replacement* r,
                        file_failure* failure, save_steps* steps);

// Completes a replacement: flushes and syncs the new file; when `backup` is
// not null, first keeps what stands at the target's name (never followed
// through a link), byte for byte and with its permission bits, under that
// name (replacing an older one); then puts the
// new file in its place, syncs the folder and releases the signals.  `held`
// points at the run's own stream on the old file, or is null or points at
// null.  A held stream passes the run's lock on: on success it is closed and
// `*held` is the run's stream on the new file, open for reading at its
// start and locked since before it had the name, so that no other run can
// take the file between the save and the next one (where the system cannot
// keep the new file open through the move, Windows, it is opened again and
// locked, and `*held` is null when that fails).  Where the system cannot
// replace a file that is open (Windows under Wine), the held stream is
// closed for the move.  On failure the old file is left as it was, the new
// one removed, and false is returned with `*failure` filled.  Either way
// the replacement's own stream is closed.
bool file_finish_replace(file_replacement* r, const char* backup, std::FILE** held, file_failure* failure);

// Gives up a replacement: closes and removes the new file and releases the
// signals.  This function can't fail.
void file_abandon_replace(file_replacement* r);

// ---- the user's own files ---------------------------------------------------

// The folder where this user's unsaved work is kept, out of every other
// user's reach: $XDG_STATE_HOME/railblocks, by default
// ~/.local/state/railblocks (%LOCALAPPDATA%\railblocks on Windows), made
// when missing, owner-only.  Writes it into `out` (FILE_PATH_SIZE bytes)
// and returns true; returns false with `*failure` filled when it cannot be
// made or is not the user's own folder, `out` then naming the one place
// tried (empty when no home folder is known).
bool file_state_folder(char* out, file_failure* failure);

// The real path of the existing file `path`: absolute, every link
// resolved, into `out` (FILE_PATH_SIZE bytes).  Returns false when it
// cannot be learnt.  This function can't fail otherwise.
bool file_real_path(const char* path, char* out);

// The state a new file of the user's alone is made with: this user's own,
// readable and writable by the owner only; for `file_begin_replace`.  This
// function can't fail.
void file_private_state(file_state* state);

// The state a new output file (a book, an export to a name) is made with,
// for `file_begin_replace`: this user's own, with the permission bits of
// `like` (the data file) but for the execute bits, within the process's
// umask.  This function can't fail.
void file_output_state(const file_state* like, file_state* state);

// The owner, group and permission bits of the regular file that stands at
// `path` itself (never followed through a link), into `*state`, so that an
// output written over it keeps them as a save of the data file keeps the
// data file's.  Returns false when there is none or the system cannot
// tell.  This function can't fail otherwise.
bool file_kept_state_of(const char* path, file_state* state);

// Opens `path` for reading when it is a regular file of this user's own
// of at most `largest` bytes, never through a link and never waiting (a
// FIFO is refused at once), and returns the stream, which the caller
// closes.  Returns null with `*failure` filled otherwise.
std::FILE* file_open_private(const char* path, std::int64_t largest, file_failure* failure);

// Opens `path` to append to it, created owner-only when missing: never
// through a symbolic link, never waiting, and only a regular file, which
// must not be `refused` (the data file, by identity; may be null).
// Returns the stream, which the caller closes; null with `*failure`
// filled otherwise.
std::FILE* file_open_append(const char* path, const file_identity* refused, file_failure* failure);

// Cuts the file open as `stream` back to its first `size` bytes, what a
// failed append added taken off again.  Returns false when the system
// refuses.  This function can't fail otherwise.
bool file_cut_back(std::FILE* stream, std::int64_t size);

// The names in `folder` that begin with `prefix`, sorted.  Empty when
// there are none or the folder cannot be read.  This function can't fail,
// but for memory.
std::vector<std::string> file_names_starting(const char* folder, const char* prefix);

// Makes sure that standard input, output and error are open, opening
// /dev/null in place of any that is closed, so that no file the program
// opens later can become one of them.  This function can't fail.
void file_guard_standard_streams();

// Reading a regular file at any place, for a load whose threads each read
// a stretch of it of their own.

// When `stream` reads a regular file that can be read at any place, sets
// `*size` to its size and `*next` to the place of the stream's next byte and
// returns true; returns false for anything else (a pipe, a terminal), and
// where the system reads no file at a place.  This function can't fail.
bool file_reads_at(std::FILE* stream, std::int64_t* size, std::int64_t* next);

// Reads up to `size` bytes from place `offset` of the file `stream` reads
// into `into`, without moving the stream, and may be called from several
// threads at once.  Returns the bytes read, fewer than `size` only at the
// end of the file, or -1 when a read failed (errno tells why).
long long file_read_at(std::FILE* stream, std::int64_t offset, char* into, std::size_t size);

// Moves `stream` to place `offset` of its file.  Returns false when it
// cannot (errno tells why).
bool file_seek(std::FILE* stream, std::int64_t offset);
