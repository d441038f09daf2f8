/*
 * Builds the guard of a server and judges requests against it. make_web_guard fixes the accepted
 * hosts and a cookie name; judge_request compares a request with them and returns a verdict, which
 * guard_response turns into an answer. Nothing here changes the guard, so a `once` key stays valid
 * until the caller clears it.
 */
#include "web/web_guard.h"

#include "platform/process.h"

std::string new_web_key()
{
    unsigned char bytes[WEB_KEY_BYTES];
    // Without random bytes the key is empty, which same_secret never accepts.
    if (!process_secret(bytes, sizeof bytes)) {
        return "";
    }
    static const char digits[] = "0123456789abcdef";
    std::string key;
    for (unsigned char byte : bytes) {
        // High half first: byte 0xa7 becomes "a7".
        key.push_back(digits[byte >> 4]);
        key.push_back(digits[byte & 15]);
    }
    return key;
}

static bool is_loopback(const std::string& address)
{
    return address.rfind("127.", 0) == 0 || address == "::1";
}

web_guard make_web_guard(const std::string& key, const std::string& address, unsigned short port)
{
    std::string suffix = ":" + std::to_string(port);
    bool ipv6 = address.find(':') != std::string::npos;
    web_guard guard{key, "", "railblocks-" + std::to_string(port), {}};
    // An IPv6 address needs brackets to keep its colons apart from the port's: "::1" on port 8080
    // gives "[::1]:8080", and then "localhost:8080" as well.
    guard.hosts.push_back((ipv6 ? "[" + address + "]" : address) + suffix);
    if (is_loopback(address)) {
        guard.hosts.push_back("localhost" + suffix);
    }
    return guard;
}

bool same_secret(std::string_view given, std::string_view key)
{
    // A difference in length is only noted, not returned at once; the loop runs over the whole key
    // whatever was given, with zeros in place of missing characters.
    unsigned difference = given.size() == key.size() ? 0 : 1;
    for (std::size_t i = 0; i < key.size(); ++i) {
        unsigned char a = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        difference |= static_cast<unsigned>(a ^ static_cast<unsigned char>(key[i]));
    }
    // An empty key matches nothing, not even an empty `given`; so an unset `once` or a missing
    // cookie can't pass.
    return difference == 0 && !key.empty();
}

std::string cookie_value(std::string_view header, std::string_view name)
{
    while (!header.empty()) {
        std::size_t end = header.find(';');
        std::string_view pair = header.substr(0, end);
        while (!pair.empty() && pair.front() == ' ') {
            pair.remove_prefix(1);
        }
        // Only the first '=' splits the pair, so a value may itself contain '='. The name must
        // match exactly, case included.
        std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
            return std::string(pair.substr(equals + 1));
        }
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    }
    return "";
}

static bool known_host(const web_guard& guard, const std::string& host)
{
    for (const std::string& allowed : guard.hosts) {
        if (host == allowed) {
            return true;
        }
    }
    return false;
}

// Whether `source` (an Origin, or a Referer with its path) is the server itself.
static bool own_origin(const std::string& host, const std::string& source, bool with_path)
{
    std::string own = "http://" + host;
    if (!with_path) {
        return source == own;
    }
    return source.size() > own.size() && source.compare(0, own.size(), own) == 0 && source[own.size()] == '/';
}

guard_verdict judge_request(const web_guard& guard, const web_request& request)
{
    // This comes first because own_origin below builds the expected origin from request.host,
    // which must be a known one by then.
    if (!known_host(guard, request.host)) {
        return guard_verdict::WRONG_HOST;
    }
    bool reading = request.method == "GET" || request.method == "HEAD";
    // A right cookie skips the address's keys altogether, so a `once` key in the address is not
    // used up then.
    if (!same_secret(cookie_value(request.cookie, guard.cookie_name), guard.key)) {
        std::string given;
        if (reading && query_value(request.target, "key", &given) == query_found::FOUND &&
            same_secret(given, guard.key)) {
            return guard_verdict::TAKE_KEY;
        }
        bool once = reading && query_value(request.target, "once", &given) == query_found::FOUND;
        return once && same_secret(given, guard.once) ? guard_verdict::TAKE_ONCE : guard_verdict::NO_KEY;
    }
    if (reading) {
        return guard_verdict::PASS;
    }
    // The Referer counts only when Origin is empty; with both empty the change is refused.
    bool own = !request.origin.empty() ? own_origin(request.host, request.origin, false)
                                       : own_origin(request.host, request.referer, true);
    return own ? guard_verdict::PASS : guard_verdict::FOREIGN_ORIGIN;
}

web_response guard_response(const web_guard& guard, const web_request& request, guard_verdict verdict)
{
    switch (verdict) {
    case guard_verdict::PASS:
        break;
    case guard_verdict::TAKE_KEY:
    case guard_verdict::TAKE_ONCE: {
        web_response response = plain_response(303, "the key is kept in a cookie; on to the layout");
        // Only the path is kept: the key leaves the address, and so does every other parameter.
        response.headers.emplace_back("Location", target_path(request.target));
        // TAKE_ONCE also hands out the lasting key, never `once`, since judge_request checks the
        // cookie against `key` alone.
        response.headers.emplace_back("Set-Cookie", guard.cookie_name + "=" + guard.key +
                                                        "; Path=/; HttpOnly; SameSite=Strict");
        return response;
    }
    case guard_verdict::WRONG_HOST:
        return plain_response(421, "this server is not reached by that name");
    case guard_verdict::NO_KEY:
        return plain_response(403, "open the address railblocks serve printed, with its key");
    case guard_verdict::FOREIGN_ORIGIN:
        return plain_response(403, "a change must come from the layout's own page");
    }
    return plain_response(500, "no answer");
}
