// A request to the layout's web server and its response, as plain values
// that the routes read and write: no socket and no HTTP library here, so
// that the routes and the guards can be tested and fuzzed without a
// network.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the server takes from a request: the method, the target as sent
// ("/api/rows?offset=0"), the headers the guards and the routes read, and
// the body.
struct web_request {
    std::string method;
    std::string target;
    std::string host;
    std::string origin;
    std::string referer;
    std::string cookie;
    std::string content_type;
    std::string body;
};

// What a route answers: the status, the content's type and bytes, and
// headers beyond those every response carries (web_server.h).
struct web_response {
    int status = 200;
    std::string content_type = "text/plain; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// The path of `target`, without its query.  This function can't fail,
// but for memory.
std::string target_path(std::string_view target);

// What a query holds of a parameter.
enum class query_found {
    ABSENT,    // no such parameter
    FOUND,     // its value decoded
    MALFORMED, // there, but badly escaped
};

// The value of the query parameter `name` of `target`, its '+' and
// percent escapes decoded, in `*value` when FOUND (the first of that
// name).  This function can't fail, but for memory.
query_found query_value(std::string_view target, std::string_view name, std::string* value);

// `text` with its percent escapes decoded (and '+' as a blank, as a form
// sends one).  Returns false, `*out` unspecified, for a '%' not followed
// by two hexadecimal digits.  This function can't fail otherwise, but for
// memory.
bool percent_decoded(std::string_view text, std::string* out);

// A response of status `status` whose body is the one line `text`.  This
// function can't fail, but for memory.
web_response plain_response(int status, const std::string& text);
