// Text streams as DOS kept them: a line ends on disk with carriage return and
// line feed, every carriage return is dropped on reading, and a byte of value
// 26 (Ctrl-Z) ends the file.  The stream itself is an ordinary `FILE`; these
// functions only translate.
#pragma once

#include <cstddef>
#include <cstdio>

// The end-of-file mark of a DOS text file.
inline constexpr int TEXT_EOF_MARK = 26;

// Reads a stream line by line through a buffer of its own.  It lives where
// the caller puts it (on the stack, as a rule) and holds no other resource;
// the stream stays the caller's.
struct text_reader {
    std::FILE* stream;
    std::size_t position; // next unread byte of `buffer`
    std::size_t end;      // bytes of `buffer` that hold data
    bool at_mark;         // a Ctrl-Z was met: the file has ended
    char buffer[1 << 16];
};

// Makes `reader` read `stream` from where it stands.  This function can't
// fail.
void text_reader_start(text_reader* reader, std::FILE* stream);

// Reads the next line into `line` (`size` bytes, at least 2): at most `size`
// - 1 characters, ending with the line feed when it fits, carriage returns
// left out, and terminated.  A longer line is read in pieces by successive
// calls.  A Ctrl-Z byte ends the file: nothing after it is read.  Returns the
// number of characters stored, 0 at the end of the file or on a read error
// (then `line` is empty; tell them apart with `ferror` on the stream).
std::size_t text_read_line(text_reader* reader, char* line, std::size_t size);

// Hands what has been written to `stream` so far to the system and asks it
// to start writing it to disk, without waiting, so that a later sync has
// less left to do.  Only a hint: nothing changes for the caller, and a
// stream that is no file is left alone.  This function can't fail.
void text_start_writeback(std::FILE* stream);

// Writes `length` bytes of `text` to `stream`, each line feed as carriage
// return and line feed.  Returns 1, or 0 when a write failed (the stream's
// error flag is then set and `errno` tells why).
int text_write(std::FILE* stream, const char* text, std::size_t length);
