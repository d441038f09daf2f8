// The layout's web server: HTTP/1.1 over TCP by Boost.Beast, one thread,
// every request handed to `web_answer` (web_api.h), with everything a
// client can make it hold bounded: the request line and headers, the body
// (a request the guard refuses is answered on its head, its body never
// read), the time a request may take to arrive, and the connections open
// at once (at the limit, or when the system has no descriptor left for a
// new one, the one idle longest is closed for it), so that a slow or
// hostile client cannot wear the server out.  A request that is no HTTP
// gets 400 and the server goes on.
#pragma once

#include <functional>
#include <string>

#include "web/web_api.h"

struct web_server_options {
    std::string address = "127.0.0.1"; // where it listens: loopback unless the user says otherwise
    unsigned short port = 0;           // 0: a free port the system picks
    int connections = 128;             // open at once, at most (fewer where the process may open fewer files)
    int read_seconds = 15;             // for a request to arrive whole
    int write_seconds = 60;            // for an answer to be taken
};

// The size of a request's line and headers, at most.
inline constexpr unsigned WEB_HEADER_LIMIT = 16u << 10;

// Listens on `options.address` and `options.port`, calls `listening` with
// the address (as a URL host, "127.0.0.1" or "[::1]") and the port once it
// does, and serves `state` until SIGINT, SIGTERM or SIGHUP (Ctrl-C,
// Ctrl-Break or the console closed on Windows) comes: returns that
// signal's number, every connection closed.  Returns -1 with `*failure`
// saying why ("cannot listen on 127.0.0.1:80: Permission denied") when it
// cannot listen.  A request's answer that runs out of memory is 503 and
// changes nothing.
int serve_web(web_state* state, const web_server_options& options,
              const std::function<void(const std::string& host, unsigned short port)>& listening,
              std::string* failure);
