// Names for HTML and SVG documents: shown as the terminal shows them and
// escaped, so that no name from a file can become markup.
#pragma once

#include <string>

#include "text/latin1.h"

// `text` with <, >, &, " and ' as their entities.  This function can't
// fail, but for memory.
std::string markup_escaped(const std::string& text);

// A record's text (Latin-1 bytes, as a data file holds a name) for a
// document: control characters as '?', in UTF-8, escaped.  This function
// can't fail, but for memory.
std::string markup_of_record_text(const char* bytes);

// `text` (UTF-8) as the content of a CSS string in double quotes: every
// character but letters, digits, space, '.', '-', '_' and ':' as its
// escape ("\\3C " for '<'), so that no name can end the string or the
// style sheet.  This function can't fail, but for memory.
std::string css_string_escaped(const std::string& text);
