// Names and units are bytes; CSV and JSON carry them as UTF-8, each byte
// as the Latin-1 character of its number, so that every byte of a name
// from an old DOS file survives the way there and back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `text`'s bytes as Latin-1 characters in UTF-8.  This function can't
// fail, but for memory.
std::string latin1_to_utf8(const char* text);

// The same appended to `*out`.  This function can't fail, but for memory.
void append_latin1_as_utf8(std::string* out, const char* text);

// The length of the Latin-1 character in UTF-8 that begins `text`, of
// which `left` bytes may be read: 1 for an ASCII byte, 2 for a character
// from U+0080 to U+00FF (a lead byte 0xC2 or 0xC3 and a continuation
// byte), 0 for anything else.  This function can't fail.
std::size_t latin1_character_at(const char* text, std::size_t left);

// UTF-8 back to bytes, each character one Latin-1 byte, appended to
// `*out`.  Returns false for a character beyond Latin-1 or text that is
// not UTF-8.
bool utf8_to_latin1(std::string_view text, std::string* out);

// The length of the whole UTF-8 sequence that begins `text`, of which
// `left` bytes may be read (a NUL ends it, being no continuation byte): 1
// to 4, or 0 where none begins, at a stray byte, at a lead byte of an
// overlong form (0xC0, 0xC1) or beyond Unicode (0xF5 and up), or at a
// sequence cut short.  The one reader of UTF-8 sequences.  This function
// can't fail.
std::size_t utf8_sequence_at(const char* text, std::size_t left);

// The characters of UTF-8 `text`: the bytes that begin one.  This function
// can't fail.
std::size_t utf8_characters(std::string_view text);

// Where the character that begins at `at` of UTF-8 `text` ends: past its
// first byte and the continuation bytes after it, a character as
// `utf8_characters` counts them.  This function can't fail.
std::size_t utf8_character_end(std::string_view text, std::size_t at);

// The first `characters` characters of UTF-8 `text`, never a character cut
// in two; the whole text when it has no more.  This function can't fail,
// but for memory.
std::string utf8_prefix(const std::string& text, std::size_t characters);

// True when `text` is valid UTF-8.  This function can't fail.
bool is_utf8(const std::string& text);

// The place of the first byte of `text` that begins no whole UTF-8
// sequence; the text's size when there is none.  This function can't fail.
std::size_t first_stray_byte(const std::string& text);

// True when `text` holds a whole UTF-8 sequence of two bytes or more,
// valid or not around it: a table with both such sequences and bytes that
// are no UTF-8 is written in two encodings.  This function can't fail.
bool holds_utf8_beyond_ascii(const std::string& text);

// `bytes` of the data file as a document or a terminal shows them: control
// characters as '?' (as `shown_char` tells them), each other byte the
// Latin-1 character of its number, in UTF-8.  This function can't fail,
// but for memory.
std::string shown_latin1(const char* bytes);

// The same appended to `*out`, for a text made of many.  This function
// can't fail, but for memory.
void append_shown_latin1(std::string* out, const char* bytes);

// A value of the data file as a message quotes it: in apostrophes, shown
// as `shown_latin1` shows it, and cut after QUOTED_INPUT_MAX bytes with
// "... (cut)" behind.  This function can't fail, but for memory.
std::string quoted_value(const std::string& bytes);

// Text typed on a command line or a terminal as the data file's bytes:
// when the terminal's character set is UTF-8 (`utf8`) and `typed` is valid
// UTF-8, each character as its Latin-1 byte; otherwise the bytes as typed.
// Returns false, `*bytes` unspecified, for a character beyond Latin-1,
// which no data file can hold.
bool typed_to_latin1(const std::string& typed, bool utf8, std::string* bytes);

// Why `typed`, given as `what` ("name", a field), was refused by
// `typed_to_latin1`: "name: 'Ω' holds a character beyond Latin-1, which a
// data file cannot hold".  This function can't fail, but for memory.
std::string beyond_latin1_refusal(const std::string& what, const std::string& typed);
