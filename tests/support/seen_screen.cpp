#include "support/seen_screen.h"

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The look of a character: its colours (as the SGR words that set them,
// empty for the default) and its attributes.
struct look {
    std::string foreground;
    std::string background;
    bool bold = false;
    bool dim = false;
    bool italic = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;

    bool operator==(const look&) const = default;
};

} // namespace

// The numbers of an SGR escape's parameters ("" is 0).
static std::vector<int> parameters(const std::string& text)
{
    std::vector<int> numbers;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(";:", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        numbers.push_back(std::atoi(text.substr(start, end - start).c_str()));
        start = end + 1;
    }
    return numbers;
}

// A 256-colour or direct colour after 38 or 48, as its words; `i` moves past it.
static std::string extended_colour(const std::vector<int>& numbers, std::size_t* i)
{
    std::string words = std::to_string(numbers[*i]);
    std::size_t count = *i + 1 < numbers.size() && numbers[*i + 1] == 2 ? 4 : 2;
    for (std::size_t k = 1; k <= count && *i + 1 < numbers.size(); ++k) {
        words += ";" + std::to_string(numbers[++*i]);
    }
    return words;
}

static void apply_sgr(look* now, const std::string& text)
{
    std::vector<int> numbers = parameters(text);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        int n = numbers[i];
        if (n == 0) {
            *now = look{};
        } else if (n == 1 || n == 2) {
            (n == 1 ? now->bold : now->dim) = true;
        } else if (n == 22) {
            now->bold = now->dim = false;
        } else if (n == 3 || n == 23) {
            now->italic = n == 3;
        } else if (n == 4 || n == 24) {
            now->underline = n == 4;
        } else if (n == 5 || n == 25) {
            now->blink = n == 5;
        } else if (n == 7 || n == 27) {
            now->reverse = n == 7;
        } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
            now->foreground = std::to_string(n);
        } else if (n == 38) {
            now->foreground = extended_colour(numbers, &i);
        } else if (n == 39) {
            now->foreground.clear();
        } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
            now->background = std::to_string(n);
        } else if (n == 48) {
            now->background = extended_colour(numbers, &i);
        } else if (n == 49) {
            now->background.clear();
        }
    }
}

// What of `l` shows on a blank.
static look on_blank(const look& l)
{
    look shown;
    shown.background = l.background;
    shown.underline = l.underline;
    shown.reverse = l.reverse;
    return shown;
}

static std::string escape_of(const look& l)
{
    std::string words = "0";
    const bool on[] = {l.bold, l.dim, l.italic, l.underline, l.blink, l.reverse};
    const char* const word[] = {"1", "2", "3", "4", "5", "7"};
    for (std::size_t i = 0; i < std::size(on); ++i) {
        if (on[i]) {
            words += std::string(";") + word[i];
        }
    }
    for (const std::string* colour : {&l.foreground, &l.background}) {
        if (!colour->empty()) {
            words += ";" + *colour;
        }
    }
    return "\x1b[" + words + "m";
}

namespace {

// A character as shown: its bytes (a UTF-8 sequence, or an escape kept as it
// stands) and its look.
struct cell {
    std::string bytes;
    look shown;
};

} // namespace

// Writes a line's cells, without the blanks at its end that look like the
// window's own.
static void write_line(std::vector<cell>* line, std::string* out)
{
    while (!line->empty() && line->back().bytes == " " && line->back().shown == look{}) {
        line->pop_back();
    }
    look last;
    for (const cell& c : *line) {
        if (c.bytes[0] != '\x1b' && !(c.shown == last)) {
            *out += escape_of(c.shown);
            last = c.shown;
        }
        *out += c.bytes;
    }
    line->clear();
}

std::string as_seen(const std::string& captured)
{
    static const char finals[] = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
    std::string out;
    std::vector<cell> line;
    look now; // as the escapes so far leave it, carried from line to line
    for (std::size_t i = 0; i < captured.size(); ++i) {
        char c = captured[i];
        if (c == '\n') {
            write_line(&line, &out);
            out += c;
            continue;
        }
        if (c == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
            std::size_t end = captured.find_first_of(finals, i + 2);
            end = end == std::string::npos ? captured.size() - 1 : end;
            if (captured[end] == 'm') {
                apply_sgr(&now, captured.substr(i + 2, end - i - 2));
            } else {
                line.push_back({captured.substr(i, end + 1 - i), look{}});
            }
            i = end;
            continue;
        }
        // A character's continuation bytes go with it.
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !line.empty()) {
            line.back().bytes += c;
            continue;
        }
        line.push_back({std::string(1, c), c == ' ' ? on_blank(now) : now});
    }
    write_line(&line, &out);
    return out;
}
