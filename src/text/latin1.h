// Names and units are bytes; CSV and JSON carry them as UTF-8, each byte
// as the Latin-1 character of its number, so that every byte of a name
// from an old DOS file survives the way there and back.
#pragma once

#include <string>

// `text`'s bytes as Latin-1 characters in UTF-8.  This function can't
// fail, but for memory.
std::string latin1_to_utf8(const char* text);

// UTF-8 back to bytes, each character one Latin-1 byte, appended to
// `*out`.  Returns false for a character beyond Latin-1 or text that is
// not UTF-8.
bool utf8_to_latin1(const std::string& text, std::string* out);

// True when `text` is valid UTF-8.  This function can't fail.
bool is_utf8(const std::string& text);
