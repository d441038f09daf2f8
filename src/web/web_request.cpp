/*
 * Takes a request's target apart and builds simple text answers. query_value finds the raw
 * parameter and has percent_decoded decode its value alone, so an escaped '&' or '=' can't split a
 * pair.
 */
#include "web/web_request.h"

#include "text/convert.h"

std::string target_path(std::string_view target)
{
    return std::string(target.substr(0, target.find('?')));
}

bool percent_decoded(std::string_view text, std::string* out)
{
    out->clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out->push_back(' ');
            continue;
        }
        if (text[i] != '%') {
            out->push_back(text[i]);
            continue;
        }
        // Both digits must lie within the text: "%4" fails here, "%41" goes on.
        if (i + 2 >= text.size()) {
            return false;
        }
        int high = digit_value(text[i + 1]);
        int low = digit_value(text[i + 2]);
        if (high >= 16 || low >= 16) {
            return false;
        }
        // "%2F" gives 2 * 16 + 15 = 47, the '/'. The loop's own step passes the third character.
        out->push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return true;
}

query_found query_value(std::string_view target, std::string_view name, std::string* value)
{
    std::size_t mark = target.find('?');
    if (mark == std::string_view::npos) {
        return query_found::ABSENT;
    }
    std::string_view query = target.substr(mark + 1);
    while (!query.empty()) {
        std::size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        std::size_t equals = pair.find('=');
        // Names are compared as sent, undecoded. A parameter without '=' is found with an empty
        // value.
        if (pair.substr(0, equals) == name) {
            std::string_view escaped =
                equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
            return percent_decoded(escaped, value) ? query_found::FOUND : query_found::MALFORMED;
        }
        // At the last pair `end` is npos, and npos + 1 would wrap to 0 and read the same query
        // forever.
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    }
    return query_found::ABSENT;
}

web_response plain_response(int status, const std::string& text)
{
    web_response response;
    response.status = status;
    response.body = text + "\n";
    return response;
}
