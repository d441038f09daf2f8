#include "recovery/recovery.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/paths.h"
#include "text/content_hash.h"
#include "text/convert.h"

static std::string hex16(std::uint64_t value)
{
    // Sixteen digits and the terminator. Leading zeros are kept, so 255 gives 00000000000000ff and
    // names have a fixed layout.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The file whatever its name: its device and inode, which a rename or a
// second hard link leaves as they are.
static std::uint64_t identity_hash(const file_identity* v)
{
    const std::uint64_t fields[] = {v->device, v->inode};
    return fnv1a(fields, sizeof fields);
}

// The hash of the bytes of the file `path`, when it is still the file
// `version` (its device, inode and size); 0 otherwise.
static std::uint64_t content_hash(const char* path, const file_identity* version)
{
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) {
        return 0;
    }
    file_state state{};
    std::uint64_t hash = 0;
    if (file_state_of_stream(in, &state) && state.identity.device == version->device &&
        state.identity.inode == version->inode && state.identity.size == version->size) {
        // On the heap: a slice of the hash is too large for a thread's stack.
        auto hasher = std::make_unique<content_hasher>();
        content_hash_start(hasher.get());
        char buffer[CONTENT_HASH_SLICE];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
            content_hash_add(hasher.get(), buffer, got);
        }
        hash = content_hash_of(hasher.get());
    }
    std::fclose(in);
    return hash;
}

// The version the work is made on: the size, the modification time and
// the bytes themselves, but not the status change time, which a rename
// moves on.
static std::uint64_t version_hash(const file_identity* v, std::uint64_t content)
{
    const std::int64_t fields[] = {v->size, v->modified_seconds, v->modified_nanoseconds,
                                   static_cast<std::int64_t>(content)};
    return fnv1a(fields, sizeof fields);
}

// The data file's last part as a name can hold it: letters, digits, '.',
// '-' and '_' kept, anything else '_', at most 48 of them, so that the
// recovery's name tells whose it is and stays within every system's limit.
static std::string readable_part(const char* real_path)
{
    std::string part;
    for (const char* p = path_base_name(real_path); *p != '\0' && part.size() < 48; ++p) {
        char c = *p;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '-' || c == '_';
        // Replacement goes byte by byte: "my data.txt" becomes "my_data.txt", and a letter of two
        // UTF-8 bytes becomes two underscores. Different names can end up alike; the path hash
        // tells them apart.
        part += plain ? c : '_';
    }
    return part;
}

bool recovery_place_of(const char* path, const file_identity* version, const std::uint64_t* content,
                       recovery_place* place, file_failure* failure)
{
    *place = recovery_place{};
    if (!file_state_folder(place->folder, failure)) {
        return false;
    }
    char real_path[FILE_PATH_SIZE];
    if (!file_real_path(path, real_path)) {
        file_fail(failure, "cannot be named", "the data file's real path cannot be learnt");
        return false;
    }
    std::string identity = "-" + hex16(identity_hash(version)) + "-";
    std::string ending =
        identity +
        hex16(version_hash(version, content != nullptr ? *content : content_hash(real_path, version))) +
        ".recover";
    std::string former =
        readable_part(real_path) + "-" + hex16(fnv1a(real_path, std::strlen(real_path))) + "-";
    std::string name = std::string(place->folder) + PATH_SEPARATOR + former + ending.substr(1);
    if (name.size() >= sizeof place->name) {
        file_fail(failure, "cannot be named", "the state folder's name is too long");
        return false;
    }
    path_copy(place->identity, identity.c_str(), sizeof place->identity);
    path_copy(place->version, ending.c_str(), sizeof place->version);
    path_copy(place->former, former.c_str(), sizeof place->former);
    path_copy(place->name, name.c_str(), sizeof place->name);
    return true;
}

// The new recovery is written beside the old one and moved over it, so a failed write does not
// spoil an earlier recovery.
bool write_recovery(const recovery_place* place, const block* first, file_failure* failure)
{
    file_state private_state{};
    file_private_state(&private_state);
    file_replacement replacement{};
    if (!file_begin_replace(place->name, &private_state, &replacement, failure, nullptr)) {
        return false;
    }
    // Write errors are not looked at here; file_finish_replace finds them on the stream. Once
    // begun, the replacement must be finished or abandoned, or its stream and temporary file would
    // be left over.
    write_blocks(replacement.stream, first);
    // No stream is held on the old recovery, so there is none to close for the move or to open
    // again after it.
    std::FILE* none = nullptr;
    return file_finish_replace(&replacement, nullptr, &none, failure);
}

static bool ends_with(const std::string& name, const char* ending)
{
    std::size_t size = std::strlen(ending);
    return name.size() >= size && name.compare(name.size() - size, size, ending) == 0;
}

static bool is_recovery_name(const std::string& name)
{
    return ends_with(name, ".recover");
}

// Whether `name` is a recovery of the file of `place`: made under its real
// path (whatever file stood there), or of the file itself under any of its
// names (another hard link, or a name it had before a rename), whose
// identity stands where this version's ending begins.
static bool recovery_of(const recovery_place* place, const std::string& name)
{
    std::size_t ending = std::strlen(place->version);
    bool this_file = name.size() >= ending &&
                     name.compare(name.size() - ending, std::strlen(place->identity), place->identity) == 0;
    return is_recovery_name(name) && (this_file || name.rfind(place->former, 0) == 0);
}

recovery_found find_recoveries(const recovery_place* place)
{
    recovery_found found;
    for (const std::string& name : file_names_starting(place->folder, "")) {
        if (!recovery_of(place, name)) {
            continue; // another file's, or a save's own temporary
        }
        std::string full = std::string(place->folder) + PATH_SEPARATOR + name;
        // The version of the data file in hand, under whatever name it was made.
        if (ends_with(name, place->version) && found.current.empty()) {
            found.current = full;
        } else {
            found.other.push_back(full);
        }
    }
    return found;
}

bool list_recoveries(std::vector<std::string>* names, std::string* folder, file_failure* failure)
{
    names->clear();
    char place[FILE_PATH_SIZE];
    bool found = file_state_folder(place, failure);
    *folder = place;
    if (!found) {
        return false;
    }
    for (const std::string& name : file_names_starting(place, "")) {
        if (is_recovery_name(name)) {
            names->push_back(*folder + PATH_SEPARATOR + name);
        }
    }
    return true;
}

bool read_recovery(const char* name, block_pool* pool, block** first, load_report* report,
                   file_failure* failure)
{
    *first = nullptr;
    *report = load_report{};
    // The result and report are reset before this, so a failed open leaves no old values in them.
    // Returning true means only that the file was opened and load_blocks has run.
    std::FILE* stream = file_open_private(name, RECOVERY_LARGEST, failure);
    if (stream == nullptr) {
        return false;
    }
    *first = load_blocks(stream, pool, report);
    std::fclose(stream);
    return true;
}

void remove_recovery(const char* name)
{
    // An empty name stands for no recovery, so there is nothing to remove.
    if (name[0] != '\0') {
        std::remove(name);
    }
}

// " in PLACE: REASON", or ": REASON" where no place is known.
static std::string where_and_why(const recovery_place* place, const file_failure* failure)
{
    const char* where = place->name[0] != '\0' ? place->name : place->folder;
    return (where[0] == '\0' ? std::string() : " in " + shown(where)) + ": " + failure->reason;
}

std::string recovery_failure_text(const recovery_place* place, const file_failure* failure)
{
    return "unsaved work could not be kept" + where_and_why(place, failure);
}

std::string recovery_unplaced_text(const recovery_place* place, const file_failure* failure)
{
    return "warning: no unsaved work can be kept" + where_and_why(place, failure);
}
