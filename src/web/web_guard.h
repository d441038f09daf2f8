// What keeps the layout's web server to its own user: a random key that
// every request carries (once in the printed address, then in a cookie),
// the names the server may be reached by (no DNS rebinding), and the
// origin of every change (no other site's form or script).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "web/web_request.h"

// The bytes of a key: 256 bits, printed as 64 hexadecimal digits.
inline constexpr int WEB_KEY_BYTES = 32;

struct web_guard {
    std::string key;         // the secret, as hexadecimal digits
    std::string once;        // a second key, good for one request, for an address on a command line; or
    std::string cookie_name; // the cookie that carries it, named for the port
    std::vector<std::string> hosts; // what a Host header may say, the port included
};

// A new key from the system's random source, or "" when it gives none.
// This function can't fail otherwise, but for memory.
std::string new_web_key();

// The guard of a server that listens on `address` (an IPv4 or IPv6
// address, as given) and `port`, with `key`: the Host header must name
// that address, or "localhost" where it is a loopback address, with the
// port.  This function can't fail, but for memory.
web_guard make_web_guard(const std::string& key, const std::string& address, unsigned short port);

// Whether `given` is `key`, in a time that does not tell how much of it
// matched.  This function can't fail.
bool same_secret(std::string_view given, std::string_view key);

// The value of the cookie `name` in the Cookie header `header`, or "".
// This function can't fail, but for memory.
std::string cookie_value(std::string_view header, std::string_view name);

// What the guard makes of a request.
enum class guard_verdict {
    PASS,           // the route may answer it
    TAKE_KEY,       // the address's key, right: the answer sets the cookie and drops it from the address
    TAKE_ONCE,      // the key for one use, right: the same, and the key is used up
    WRONG_HOST,     // a Host the server is not: 421, nothing touched
    NO_KEY,         // no key, or a wrong one: 403
    FOREIGN_ORIGIN, // a change whose Origin (or Referer) is not the server's own: 403
};

// Judges `request` by `guard`: the Host first, then the key (its cookie,
// or on a GET the `key` parameter of the address, or the `once` one while
// it is not used up), then for every method
// but GET and HEAD the Origin, or when it is missing the Referer.  This
// function can't fail.
guard_verdict judge_request(const web_guard& guard, const web_request& request);

// The answer the server gives a request the guard refuses (`verdict` not
// PASS), or for TAKE_KEY and TAKE_ONCE the redirect to the address without its key that
// sets the cookie (HttpOnly, SameSite=Strict).  This function can't fail,
// but for memory.
web_response guard_response(const web_guard& guard, const web_request& request, guard_verdict verdict);
