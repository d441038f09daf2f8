#include "web/web_server.h"

#include "platform/process.h"

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <csignal>
#include <list>
#include <memory>
#include <new>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

struct web_connection;
using connection_list = std::list<std::shared_ptr<web_connection>>;

// One client's connection: its stream, what it sent so far, and the
// answer being written.
struct web_connection {
    explicit web_connection(tcp::socket socket) : stream(std::move(socket)) {}
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    std::unique_ptr<http::request_parser<http::string_body>> parser; // a new one for each request
    http::response<http::string_body> answer;
    connection_list::iterator place; // in the server's list, the one idle longest first
};

struct web_server {
    asio::io_context io;
    tcp::acceptor acceptor{io};
    asio::signal_set endings{io};
    asio::steady_timer pause{io}; // before accepting again, when no connection could be closed to make room
    connection_list open;
    web_state* state = nullptr;
    web_server_options options;
    int caught = 0;
};

} // namespace

static void read_request(web_server* server, const std::shared_ptr<web_connection>& connection);
static void accept_next(web_server* server);

// `connection` must not be the list's own hold, which this drops: callers pass a copy.
static void close_connection(web_server* server, const std::shared_ptr<web_connection>& connection)
{
    if (connection->place == server->open.end()) {
        return;
    }
    beast::error_code ignored;
    connection->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    connection->stream.socket().close(ignored);
    server->open.erase(connection->place);
    connection->place = server->open.end();
}

static web_request request_of(const http::request<http::string_body>& message)
{
    web_request request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.host = std::string(message[http::field::host]);
    request.origin = std::string(message[http::field::origin]);
    request.referer = std::string(message[http::field::referer]);
    request.cookie = std::string(message[http::field::cookie]);
    request.content_type = std::string(message[http::field::content_type]);
    request.body = message.body();
    return request;
}

static web_response answer_of(web_server* server, const web_request& request)
{
    try {
        return web_answer(server->state, request);
    } catch (const std::bad_alloc&) {
        return plain_response(503, "out of memory; nothing was changed");
    }
}

static void send(web_server* server, const std::shared_ptr<web_connection>& connection,
                 const web_response& response, bool keep_alive, bool head)
{
    http::response<http::string_body>& answer = connection->answer;
    answer = {};
    answer.version(11);
    answer.result(static_cast<unsigned>(response.status));
    answer.set(http::field::server, "railblocks");
    answer.set(http::field::content_type, response.content_type);
    for (const auto& header : response.headers) {
        answer.set(header.first, header.second);
    }
    answer.body() = response.body;
    answer.keep_alive(keep_alive);
    answer.prepare_payload();
    if (head) {
        answer.body().clear(); // the length stays that of the body a GET would have
    }
    connection->stream.expires_after(std::chrono::seconds(server->options.write_seconds));
    http::async_write(connection->stream, answer,
                      [server, connection, keep_alive](beast::error_code error, std::size_t) {
                          if (error || !keep_alive) {
                              close_connection(server, connection);
                              return;
                          }
                          read_request(server, connection);
                      });
}

// Whether `error` is the client's fault in what it sent (answered 400),
// rather than the connection ending or timing out (closed without a word).
static bool is_bad_request(const beast::error_code& error)
{
    return &error.category() == &http::make_error_code(http::error::bad_target).category() &&
           error != http::error::end_of_stream && error != http::error::partial_message;
}

// Answers a request that could not be read: 400 for one that is no HTTP,
// 413 for one beyond its bounds; a connection that ended or timed out is
// closed without a word.
static void on_read_failure(web_server* server, const std::shared_ptr<web_connection>& connection,
                            beast::error_code error)
{
    if (!is_bad_request(error)) {
        close_connection(server, connection);
        return;
    }
    bool too_large = error == http::error::header_limit || error == http::error::body_limit;
    send(server, connection,
         plain_response(too_large ? 413 : 400,
                        too_large ? "the request is too large" : "that is no HTTP request"),
         false, false);
}

// Whether a read that ended with `error` leaves the connection to go on
// with: not once it is dropped, nor after a failure, which is answered.
static bool read_went_well(web_server* server, const std::shared_ptr<web_connection>& connection,
                           beast::error_code error)
{
    if (connection->place == server->open.end()) {
        return false;
    }
    if (error) {
        on_read_failure(server, connection, error);
        return false;
    }
    return true;
}

static void on_request(web_server* server, const std::shared_ptr<web_connection>& connection,
                       beast::error_code error)
{
    if (!read_went_well(server, connection, error)) {
        return;
    }
    // The connection busiest last is the last that the limit closes.
    server->open.splice(server->open.end(), server->open, connection->place);
    http::request<http::string_body> message = connection->parser->release();
    web_response response = answer_of(server, request_of(message));
    send(server, connection, response, message.keep_alive(), message.method() == http::verb::head);
}

// The head of a request has come: one the guard refuses is answered at
// once, its body never read, so that only the key's holder can make the
// server take a large one.
static void on_header(web_server* server, const std::shared_ptr<web_connection>& connection,
                      beast::error_code error)
{
    if (!read_went_well(server, connection, error)) {
        return;
    }
    web_request head = request_of(connection->parser->get());
    guard_verdict verdict = judge_request(server->state->guard, head);
    if (verdict == guard_verdict::WRONG_HOST || verdict == guard_verdict::NO_KEY ||
        verdict == guard_verdict::FOREIGN_ORIGIN) {
        send(server, connection, answer_of(server, head), false, false);
        return;
    }
    // Only a table to import may be large: the header said how large it is, or a chunked body is held to it.
    if (!takes_import_body(head.target)) {
        auto length = connection->parser->content_length();
        if (length && *length > WEB_BODY_LIMIT) {
            send(server, connection, plain_response(413, "the request is too large"), false, false);
            return;
        }
        connection->parser->body_limit(WEB_BODY_LIMIT);
    }
    http::async_read(connection->stream, connection->buffer, *connection->parser,
                     [server, connection](beast::error_code failed, std::size_t) {
                         on_request(server, connection, failed);
                     });
}

static void read_request(web_server* server, const std::shared_ptr<web_connection>& connection)
{
    connection->parser = std::make_unique<http::request_parser<http::string_body>>();
    connection->parser->header_limit(WEB_HEADER_LIMIT);
    connection->parser->body_limit(WEB_IMPORT_LIMIT); // the largest; lowered once the target is known
    connection->stream.expires_after(std::chrono::seconds(server->options.read_seconds));
    http::async_read_header(
        connection->stream, connection->buffer, *connection->parser,
        [server, connection](beast::error_code error, std::size_t) { on_header(server, connection, error); });
}

static void accept_after_failure(web_server* server)
{
    if (!server->open.empty()) {
        std::shared_ptr<web_connection> idle_longest = server->open.front();
        close_connection(server, idle_longest);
        accept_next(server);
        return;
    }
    server->pause.expires_after(std::chrono::milliseconds(100));
    server->pause.async_wait([server](beast::error_code error) {
        if (!error) {
            accept_next(server);
        }
    });
}

static void accept_next(web_server* server)
{
    server->acceptor.async_accept([server](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted) {
            return;
        }
        if (error) {
            accept_after_failure(server);
            return;
        }
        if (static_cast<int>(server->open.size()) >= server->options.connections) {
            std::shared_ptr<web_connection> idle_longest = server->open.front();
            close_connection(server, idle_longest);
        }
        auto connection = std::make_shared<web_connection>(std::move(socket));
        connection->place = server->open.insert(server->open.end(), connection);
        read_request(server, connection);
        accept_next(server);
    });
}

static void stop_serving(web_server* server, int signal_number)
{
    server->caught = signal_number;
    beast::error_code ignored;
    server->acceptor.close(ignored);
    server->pause.cancel();
    while (!server->open.empty()) {
        std::shared_ptr<web_connection> next = server->open.front();
        close_connection(server, next);
    }
    server->io.stop();
}

static bool start_listening(web_server* server, std::string* failure)
{
    beast::error_code error;
    asio::ip::address address = asio::ip::make_address(server->options.address, error);
    if (error) {
        *failure = "'" + server->options.address + "' is no IP address";
        return false;
    }
    tcp::endpoint endpoint(address, server->options.port);
    tcp::acceptor& acceptor = server->acceptor;
    acceptor.open(endpoint.protocol(), error);
    if (!error) {
        acceptor.set_option(asio::socket_base::reuse_address(true), error);
    }
    if (!error) {
        acceptor.bind(endpoint, error);
    }
    if (!error) {
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    if (!error) {
        return true;
    }
    *failure = "cannot listen on " + server->options.address + ":" + std::to_string(server->options.port) +
               ": " + error.message();
    return false;
}

int serve_web(web_state* state, const web_server_options& options,
              const std::function<void(const std::string& host, unsigned short port)>& listening,
              std::string* failure)
{
    web_server server;
    server.state = state;
    server.options = options;
    // The connections kept leave room for the files the program opens itself (the data file, a save's).
    long room = process_open_files_limit() - 32;
    server.options.connections = static_cast<int>(std::max(1L, std::min<long>(options.connections, room)));
    if (!start_listening(&server, failure)) {
        return -1;
    }
    server.endings.add(SIGINT);
    server.endings.add(SIGTERM);
#if defined(SIGHUP)
    server.endings.add(SIGHUP);
#endif
#if defined(SIGBREAK)
    server.endings.add(SIGBREAK);
#endif
    server.endings.async_wait([&server](beast::error_code error, int signal_number) {
        if (!error) {
            stop_serving(&server, signal_number);
        }
    });
    tcp::endpoint bound = server.acceptor.local_endpoint();
    std::string host =
        bound.address().is_v6() ? "[" + bound.address().to_string() + "]" : bound.address().to_string();
    listening(host, bound.port());
    accept_next(&server);
    server.io.run();
    return server.caught;
}
