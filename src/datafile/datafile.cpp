#include "datafile/datafile.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diagram/diagram.h"
#include "dialogue/prompt.h"
#include "platform/textfile.h"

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
        if (read_line(buffer) == 0) {
            return nullptr;
        }
        if (is_name_start(buffer[0])) {
            return buffer;
        }
        if (buffer[0] == '\0') {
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

// The name the file has on disk: the default name's trailing blank, which the
// original file system ignored, is left out; any other name is used as typed.
static const char* disk_name(const char* name)
{
    return std::strcmp(name, DEFAULT_FILE_NAME) == 0 ? "RAILDATA.DAT" : name;
}

// Writes a file name into a message with control characters shown as '?',
// so that a name can never send commands to the terminal.
static void put_file_name(const char* name)
{
    for (const char* p = name; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        std::fputc((c < 32 || c == 127) ? '?' : c, stdout);
    }
}

static void report_file_error(const char* what, const char* name, int error, const char* tail = "")
{
    std::fputs("\n\aError: The data file '", stdout);
    put_file_name(name);
    std::fprintf(stdout, "' %s: %s.%s\n", what, std::strerror(error), tail);
}

static std::FILE* refuse_file(const char* what, const char* name, int error)
{
    report_file_error(what, name, error);
    wait_for_enter();
    return nullptr;
}

std::FILE* open_data_file(const char* name)
{
    const char* path = disk_name(name);
    std::FILE* stream = std::fopen(path, "r");
    if (stream != nullptr) {
        struct stat info {};
        if (fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode)) {
            std::fclose(stream);
            return refuse_file("cannot be read", path, EISDIR);
        }
        return stream;
    }
    if (errno != ENOENT) {
        return refuse_file("cannot be read", path, errno);
    }
    // O_EXCL: create the file only when it really does not exist.
    int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return refuse_file("cannot be created", path, errno);
    }
    stream = fdopen(fd, "r+");
    if (stream == nullptr) {
        int error = errno;
        close(fd);
        return refuse_file("cannot be created", path, error);
    }
    return stream;
}

// ---- scanning one line ------------------------------------------------------

static const char* skip_space(const char* p)
{
    while (is_white_space(*p)) {
        ++p;
    }
    return p;
}

// "%s" into a field of `size` bytes: a word up to white space, cut to the
// field, the rest of the word skipped.
static bool scan_word(const char** cursor, char* dest, std::size_t size)
{
    const char* p = skip_space(*cursor);
    if (*p == '\0') {
        return false;
    }
    std::size_t length = 0;
    for (; *p != '\0' && !is_white_space(*p); ++p) {
        if (length + 1 < size) {
            dest[length++] = *p;
        }
    }
    dest[length] = '\0';
    *cursor = p;
    return true;
}

// "%f": a decimal real; one beyond single precision does not match, so that
// no infinity is ever stored and written.
static bool scan_real(const char** cursor, float* dest)
{
    const char* p = skip_space(*cursor);
    float value = 0.0F;
    int in_range = 1;
    const char* end = convert_decimal(p, &value, &in_range);
    if (end == p || std::isinf(value)) {
        return false;
    }
    *dest = value;
    *cursor = end;
    return true;
}

static int digit_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 99;
}

// The usual column: one blank, then a number of one or two decimal digits
// (or a lone 0) and a character that is no digit.  Decided without a branch
// on the number of digits, which random data would mispredict.  The line
// must have three readable bytes after its terminator.  Returns false, storing
// nothing, for anything else.
static bool scan_small_integer(const char** cursor, std::int16_t* dest)
{
    const char* p = *cursor;
    auto a = static_cast<unsigned>(static_cast<unsigned char>(p[1])) - '0';
    auto b = static_cast<unsigned>(static_cast<unsigned char>(p[2])) - '0';
    auto c = static_cast<unsigned>(static_cast<unsigned char>(p[3])) - '0';
    bool two = b < 10;
    bool plain = (p[0] == ' ') & (a < 10) & (!two | (c >= 10)) & ((a != 0) | (!two & ((p[2] | 0x20) != 'x')));
    if (!plain) {
        return false;
    }
    // a * 10 + b written so that the compiler has no branch to make of it.
    auto wide = static_cast<unsigned>(two);
    *dest = static_cast<std::int16_t>(a + wide * (9 * a + b));
    *cursor = p + 2 + wide;
    return true;
}

// "%i": optional sign, then hexadecimal after 0x, octal after 0, else
// decimal; the value wraps and its low 16 bits are stored.
static bool scan_integer(const char** cursor, std::int16_t* dest)
{
    const char* p = skip_space(*cursor);
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    std::uint32_t value = 0;
    if (*p >= '1' && *p <= '9') {
        for (; *p >= '0' && *p <= '9'; ++p) {
            value = value * 10U + static_cast<std::uint32_t>(*p - '0');
        }
    } else if (*p == '0') {
        int base = 8;
        ++p;
        if ((*p == 'x' || *p == 'X') && digit_value(p[1]) < 16) {
            base = 16;
            ++p;
        }
        for (; digit_value(*p) < base; ++p) {
            value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit_value(*p));
        }
    } else {
        return false;
    }
    if (negative) {
        value = 0U - value;
    }
    *dest = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFU));
    *cursor = p;
    return true;
}

// Where each of the 27 integer columns is kept in a record.
static constexpr std::size_t integer_columns[27] = {
    offsetof(block, through_signal),
    offsetof(block, through_speed),
    offsetof(block, through_direction),
    offsetof(block, left_part),
    offsetof(block, right_part),
    offsetof(block, top_part),
    offsetof(block, bottom_part),
    offsetof(block, cross.exists),
    offsetof(block, cross.signal),
    offsetof(block, cross.speed),
    offsetof(block, cross.direction),
    offsetof(block, left_to_top.exists),
    offsetof(block, left_to_top.signal),
    offsetof(block, left_to_top.speed),
    offsetof(block, left_to_top.direction),
    offsetof(block, right_to_top.exists),
    offsetof(block, right_to_top.signal),
    offsetof(block, right_to_top.speed),
    offsetof(block, right_to_top.direction),
    offsetof(block, left_to_bottom.exists),
    offsetof(block, left_to_bottom.signal),
    offsetof(block, left_to_bottom.speed),
    offsetof(block, left_to_bottom.direction),
    offsetof(block, right_to_bottom.exists),
    offsetof(block, right_to_bottom.signal),
    offsetof(block, right_to_bottom.speed),
    offsetof(block, right_to_bottom.direction),
};

static void store_integer(block* record, int column, std::int16_t value)
{
    std::memcpy(reinterpret_cast<unsigned char*>(record) + integer_columns[column], &value, sizeof value);
}

// Scans a line whose buffer has at least three readable bytes after its
// terminator when `padded` is set, which lets the usual integer columns be
// read without a branch on their width.
static int scan_fields(const char* line, block* record, bool padded)
{
    const char* cursor = line;
    if (!scan_word(&cursor, record->name, sizeof record->name)) {
        return 0;
    }
    if (!scan_real(&cursor, &record->length)) {
        return 1;
    }
    if (!scan_word(&cursor, record->unit, sizeof record->unit)) {
        return 2;
    }
    for (int i = 0; i < 27; ++i) {
        std::int16_t value = 0;
        if (!(padded && scan_small_integer(&cursor, &value)) && !scan_integer(&cursor, &value)) {
            return 3 + i;
        }
        store_integer(record, i, value);
    }
    return 30;
}

int scan_line(const char* line, block* record)
{
    char padded[LINE_SIZE + 4] = {};
    std::size_t length = std::strlen(line);
    if (length >= LINE_SIZE) {
        return scan_fields(line, record, false);
    }
    std::memcpy(padded, line, length + 1);
    return scan_fields(padded, record, true);
}

block* load_blocks(std::FILE* stream, int* complete)
{
    block* first = nullptr;
    block* last = nullptr;
    int whole = 1;
    char line[LINE_SIZE + 4] = {}; // the bytes after a line stay readable for the scan
    text_reader reader;
    text_reader_start(&reader, stream);
    while (text_read_line(&reader, line, LINE_SIZE) > 0) {
        block* record = new_block();
        if (record == nullptr) {
            whole = 0;
            break;
        }
        scan_fields(line, record, true);
        // Appending behind the last record keeps loading linear in the file's length.
        if (first == nullptr) {
            first = append_block(record, nullptr);
        } else {
            append_block(record, last);
        }
        last = record;
    }
    if (std::ferror(stream) != 0) {
        whole = 0;
    }
    if (complete != nullptr) {
        *complete = whole;
    }
    return first;
}

// ---- writing ----------------------------------------------------------------

// Copies a text field so that it reads back as the same single word.
static char* put_word(char* out, const char* text)
{
    if (text[0] == '\0') {
        *out++ = '-';
        return out;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        *out++ = (is_white_space(*p) || *p == TEXT_EOF_MARK) ? '_' : *p;
    }
    return out;
}

static char* put_unsigned(char* out, std::uint64_t value)
{
    if (value < 10) {
        *out++ = static_cast<char>('0' + value);
        return out;
    }
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10U);
        value /= 10U;
    } while (value != 0);
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

// The columns " 0" to " 99", four bytes each, so that the usual values are
// copied without a branch on their width.
struct small_numbers {
    char text[100][4];
    constexpr small_numbers() : text{}
    {
        for (int v = 0; v < 100; ++v) {
            text[v][0] = ' ';
            text[v][1] = static_cast<char>(v < 10 ? '0' + v : '0' + v / 10);
            text[v][2] = static_cast<char>(v < 10 ? ' ' : '0' + v % 10);
            text[v][3] = ' ';
        }
    }
};
static constexpr small_numbers small{};

static inline char* put_integer(char* out, std::int16_t value)
{
    if (value >= 0 && value < 100) {
        // The bytes after the number are overwritten by what follows.
        std::memcpy(out, small.text[value], 4);
        return out + (value < 10 ? 2 : 3);
    }
    *out++ = ' ';
    if (value < 0) {
        *out++ = '-';
        return put_unsigned(out, static_cast<std::uint64_t>(-static_cast<std::int32_t>(value)));
    }
    return put_unsigned(out, static_cast<std::uint64_t>(value));
}

// "%8.2f" of the length: the product with 100 is exact in double precision,
// so rounding it to an integer (ties to even) rounds as formatted output does.
static char* put_length(char* out, float length)
{
    if (!std::isfinite(length) || std::signbit(length) || length >= 1e15F) {
        int written = std::snprintf(out, 64, "%8.2f", static_cast<double>(length));
        return out + (written > 0 ? written : 0);
    }
    auto hundredths = static_cast<std::uint64_t>(std::nearbyint(static_cast<double>(length) * 100.0));
    char text[32];
    char* end = put_unsigned(text, hundredths / 100U);
    *end++ = '.';
    *end++ = static_cast<char>('0' + hundredths % 100U / 10U);
    *end++ = static_cast<char>('0' + hundredths % 10U);
    auto width = static_cast<std::size_t>(end - text);
    for (std::size_t pad = width; pad < 8; ++pad) {
        *out++ = ' ';
    }
    std::memcpy(out, text, width);
    return out + width;
}

static std::size_t format_record(const block* record, char* out)
{
    char* p = put_word(out, record->name);
    *p++ = ' ';
    p = put_length(p, record->length);
    *p++ = ' ';
    p = put_word(p, record->unit);
    const std::int16_t head[7] = {record->through_signal, record->through_speed, record->through_direction,
                                  record->left_part,      record->right_part,    record->top_part,
                                  record->bottom_part};
    for (std::int16_t value : head) {
        p = put_integer(p, value);
    }
    const side_track* sides[5] = {&record->cross, &record->left_to_top, &record->right_to_top,
                                  &record->left_to_bottom, &record->right_to_bottom};
    for (const side_track* side : sides) {
        p = put_integer(p, side->exists);
        p = put_integer(p, side->signal);
        p = put_integer(p, side->speed);
        p = put_integer(p, side->direction);
    }
    *p++ = '\n';
    return static_cast<std::size_t>(p - out);
}

void write_blocks(std::FILE* stream, const block* first)
{
    // Longest line: 11 + 1 + 64 + 1 + 7 + 27 * 7 + 1 characters.
    char line[320];
    unsigned long count = 0;
    for (const block* record = first; record != nullptr; record = record->next) {
        std::size_t length = format_record(record, line);
        if (text_write(stream, line, length) == 0) {
            return;
        }
        if ((++count & 0x7FFFU) == 0) {
            text_start_writeback(stream); // lets the disk work while the rest is formatted
        }
    }
}

// ---- saving -----------------------------------------------------------------

// The file that the save replaces: a symbolic link's target, so the link
// stays a link.
static bool resolve_target(const char* path, char* target)
{
    struct stat info {};
    if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
        return realpath(path, target) != nullptr;
    }
    if (std::strlen(path) >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::strcpy(target, path);
    return true;
}

static void folder_of(const char* path, char* folder)
{
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::strcpy(folder, ".");
        return;
    }
    if (slash == path) {
        std::strcpy(folder, "/");
        return;
    }
    auto length = static_cast<std::size_t>(slash - path);
    std::memcpy(folder, path, length);
    folder[length] = '\0';
}

static bool sync_folder(const char* folder)
{
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool synced = fsync(fd) == 0;
    int error = errno;
    close(fd);
    errno = error;
    return synced;
}

// Writes the list into the new file open on `fd`, with the permission bits
// `mode`, and flushes it to disk.  Closes `fd` in every case.
static bool write_new_file(int fd, const block* first, mode_t mode)
{
    if (fchmod(fd, mode) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    std::FILE* stream = fdopen(fd, "w");
    if (stream == nullptr) {
        int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    write_blocks(stream, first);
    bool written = std::ferror(stream) == 0 && std::fflush(stream) == 0 && fsync(fd) == 0;
    int error = errno;
    bool closed = std::fclose(stream) == 0;
    if (!written) {
        errno = error;
    }
    return written && closed;
}

// The permission bits the saved file gets: the old file's, or what a new
// file would get.
static mode_t file_mode(const char* target)
{
    struct stat info {};
    if (stat(target, &info) == 0) {
        return info.st_mode & 07777;
    }
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

static int replace_file(const char* path, const block* first)
{
    char target[PATH_MAX];
    if (!resolve_target(path, target)) {
        return errno;
    }
    char temporary[PATH_MAX + 16];
    std::snprintf(temporary, sizeof temporary, "%s.XXXXXX", target);
    int fd = mkstemp(temporary);
    if (fd < 0) {
        return errno;
    }
    if (!write_new_file(fd, first, file_mode(target)) || std::rename(temporary, target) != 0) {
        int error = errno;
        unlink(temporary);
        return error;
    }
    char folder[PATH_MAX];
    folder_of(target, folder);
    // The new file is in place by now, so a folder that cannot be synced is
    // no reason to report the save as failed.
    (void)sync_folder(folder);
    return 0;
}

int save_blocks(const char* name, std::FILE* stream, const block* first)
{
    if (stream != nullptr) {
        std::fclose(stream);
    }
    const char* path = disk_name(name);
    // A signal that ends the program must not leave the new file behind.
    sigset_t endings;
    sigset_t previous;
    sigemptyset(&endings);
    sigaddset(&endings, SIGINT);
    sigaddset(&endings, SIGTERM);
    sigaddset(&endings, SIGHUP);
    sigprocmask(SIG_BLOCK, &endings, &previous);
    int error = replace_file(path, first);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (error != 0) {
        report_file_error("could not be saved", path, error, " The file is left as it was.");
        return 0;
    }
    return 1;
}
