// Text streams as DOS kept them: a line ends on disk with carriage return and
// line feed, every carriage return is dropped on reading, and a byte of value
// 26 (Ctrl-Z) ends the file.  The stream itself is an ordinary `FILE`; these
// functions only translate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "text/content_hash.h"

// The end-of-file mark of a DOS text file.
inline constexpr int TEXT_EOF_MARK = 26;

// Reads a stream through a buffer of its own and hands out each line in
// stretches that point into that buffer, so a line of any length costs no
// more memory than the buffer.  The buffer is large enough that a load's
// helpers each have a long stretch of lines to scan at a time, too large
// for a thread's stack: the reader lives where the caller puts it on the
// heap, and holds no other resource; the stream stays the caller's.  It
// can hash the bytes as it reads them, so that whoever reads a whole file
// learns its hash without reading it again.
struct text_reader {
    std::FILE* stream;
    std::size_t position; // next unread byte of `buffer`
    std::size_t end;      // bytes of `buffer` that hold data
    bool at_mark;         // a Ctrl-Z was met: the file has ended
    bool after_mark;      // bytes other than Ctrl-Z follow the first Ctrl-Z
    bool failed;          // a read failed; `error` holds its errno
    int error;
    bool hashing;               // hashing was asked for, and the stream stood at its first byte
    content_hasher hashed;      // then the hash of the bytes read so far
    char buffer[(1 << 22) + 2]; // two bytes past the data stay readable for the line scan
};

// Makes `reader` read `stream` from where it stands, with `hash` hashing
// what it reads.  This function can't fail.
void text_reader_start(text_reader* reader, std::FILE* stream, bool hash = false);

// What `text_next_piece` found.
enum text_piece { TEXT_END_OF_FILE = 0, TEXT_STRETCH = 1, TEXT_END_OF_LINE = 2 };

// Gives the next stretch of the current line: `*text` points at `*length`
// (1 or more) bytes inside the reader's buffer, valid until the next call,
// holding no carriage return, line feed or Ctrl-Z.  Returns TEXT_STRETCH for
// a stretch, TEXT_END_OF_LINE when the line feed that ends the line has been
// read, and TEXT_END_OF_FILE at the end of the file, at a Ctrl-Z or on a
// read error (`failed` tells).  At a Ctrl-Z the rest of the file is read
// through to note, in `after_mark`, whether anything but Ctrl-Z bytes
// follows.  This function can't fail otherwise.
text_piece text_next_piece(text_reader* reader, const char** text, std::size_t* length);

// When the next line stands whole in the reader's buffer, is at most
// `limit` characters long and holds no carriage return (but one just before
// its line feed), no Ctrl-Z and no NUL byte, points `*text` at its
// `*length` characters (without the line end), moves past it and returns
// true; the text stays valid until the next call.  Otherwise changes
// nothing and returns false: `text_next_piece` then reads the line.  This
// function can't fail.
bool text_take_plain_line(text_reader* reader, std::size_t limit, const char** text, std::size_t* length);

// The unread bytes the reader's buffer holds, refilled first when none is
// left: points `*text` at them and returns how many there are (0 at the end
// of the file, after a Ctrl-Z or on a read error).  They stay valid until
// the next call that reads; `text_skip` moves past those used.  This
// function can't fail.
std::size_t text_window(text_reader* reader, const char** text);

// Moves past `count` bytes of the window `text_window` gave, which must hold
// them, and none of which may be a Ctrl-Z.  This function can't fail.
void text_skip(text_reader* reader, std::size_t count);

// When the reader has read nothing yet and its file can be read at any
// place (`file_reads_at`), sets `*size` to the file's size and `*next` to the
// place of the stream's next byte and returns true: the bytes from there on
// may then be read apart from the reader (`file_read_at`), given to its hash
// in order (`text_reader_hash`), and passed (`text_reader_move`).  Returns
// false otherwise.  This function can't fail.
bool text_reader_reads_at(const text_reader* reader, std::int64_t* size, std::int64_t* next);

// Adds `size` bytes read apart, the next of the file, to the reader's hash
// when it takes one.  This function can't fail.
void text_reader_hash(text_reader* reader, const char* bytes, std::size_t size);

// Moves the reader to place `offset` of its file, its buffer emptied, as if
// it had read every byte before it (none of them a Ctrl-Z).  Where the
// stream cannot move, the reader fails as on a read error (`failed`).
// This function can't fail otherwise.
void text_reader_move(text_reader* reader, std::int64_t offset);

// Hands what has been written to `stream` so far to the system and asks it
// to start writing to disk what was handed over since the last call (from
// `*from`, which it moves on), without waiting, so that a later sync has
// less left to do.  Only a hint: nothing changes for the caller, and a
// stream that is no file is left alone.  This function can't fail.
void text_start_writeback(std::FILE* stream, long* from);

// Ends a line as a DOS text file holds it on disk: writes carriage return
// and line feed at `out`, where the line's line feed would stand, and
// returns the byte after them.  This function can't fail.
char* text_end_line(char* out);

// Writes `length` bytes of text already in the file's form (its lines ended
// by `text_end_line`) to `stream` as they stand, in as few calls as the
// stream allows.  Returns 1, or 0 when a write failed (the stream's error
// flag is then set and `errno` tells why).
int text_put(std::FILE* stream, const char* text, std::size_t length);
