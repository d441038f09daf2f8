// Names for HTML and SVG documents: shown as the terminal shows them and
// escaped, so that no name from a file can become markup.
#pragma once

#include <string>

// `bytes` as a document shows them: control characters as '?' (as
// `shown_char` tells them), each other byte the Latin-1 character of its
// number, in UTF-8.  This function can't fail, but for memory.
std::string shown_latin1(const char* bytes);

// `text` with <, >, &, " and ' as their entities.  This function can't
// fail, but for memory.
std::string markup_escaped(const std::string& text);
