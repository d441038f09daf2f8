// `railblocks serve` as a whole program: started in a folder of its own,
// talked to over 127.0.0.1 by a client that sends raw bytes (a hostile
// one too), and ended by a signal, then the data file, the unsaved work
// and standard error read back.
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/memory_file.h"
#include "support/session.h"

namespace {

// Ends a record: the twenty numbers of its five side tracks, four to a track, all 0 for a record
// that has none, then the carriage return and line feed that saved files use.
const std::string zeros20 = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
// Three records: MAIN, the part to its left, and YARD. After the unit come 1 for CTC or 0 for ABS,
// the speed, the direction, and the flags left, right, top, bottom. MAIN has its left flag set,
// and its part has the right flag set to point back. Edits count places from 0, so YARD is place
// 2.
const std::string layout = "MAIN  1234.50 FEET 1 40 0 1 0 0 0" + zeros20 +
                           "MAIN   500.00 METER 0 25 3 0 1 0 0" + zeros20 +
                           "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros20;

// A server started for a test, and what it printed first.
struct server_run {
    std::string folder;
    // The process that stop_server signals and waits for. It has to come from a fork that worked,
    // because kill() with -1 addresses every process the user may signal; the tests check `port`
    // before they go on.
    pid_t pid = -1;
    // Read end of the server's standard output; stop_server closes it together with `err`.
    int out = -1;
    int err = -1;
    std::string first_line;
    // Stays 0 when no address could be read from the first line, so a test checks this one field
    // to learn whether the start worked.
    unsigned short port = 0;
    // The lasting key, cut from the printed address. request() sends it in the cookie.
    std::string key;
};

// Reads from `fd` until a line feed or the end; a safety net of a minute
// keeps a broken server from hanging the test run.
std::string read_line_of(int fd)
{
    // One byte is read at a time so that nothing after the line feed is taken from the descriptor;
    // stop_server reads the rest later.
    std::string line;
    char c = 0;
    while (line.empty() || line.back() != '\n') {
        pollfd ready{fd, POLLIN, 0};
        // The minute counts for each byte, not for the whole line. A timeout, an error and the end
        // of the stream all end the loop, and the caller gets what came so far, which may be an
        // empty string.
        if (poll(&ready, 1, 60000) <= 0 || read(fd, &c, 1) != 1) {
            break;
        }
        line.push_back(c);
    }
    return line;
}

// Reads until read() gives 0 or fails. On a pipe that means every write end is closed, so it also
// waits for the server to end; on a socket from connect_to, a minute of silence ends it with the
// bytes that have arrived.
std::string read_all_of(int fd)
{
    std::string text;
    char chunk[4096];
    for (ssize_t got = 0; (got = read(fd, chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

// Starts `railblocks serve` with `arguments`; with `open_files` not 0, it
// may have no more descriptors open than that; with `path`, that is its PATH.
server_run start_server(const std::string& folder, const std::vector<std::string>& arguments,
                        rlim_t open_files = 0, const std::string& path = "")
{
    server_run run;
    run.folder = folder;
    int out[2];
    int err[2];
    // Without pipes the run goes back with port 0, and the caller's check on the port stops the
    // test.
    if (pipe(out) != 0 || pipe(err) != 0) {
        ADD_FAILURE() << "no pipes";
        return run;
    }
    run.pid = fork();
    if (run.pid == 0) {
        // From here to _exit the code runs in the child. Its output and error go into the pipes
        // before anything can fail, so that a program that cannot start shows as an early end of
        // the stream.
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        // Standard input comes from /dev/null, so the server has no terminal on which it could ask
        // a question when it ends.
        int null_input = open("/dev/null", O_RDONLY);
        dup2(null_input, STDIN_FILENO);
        close(out[0]);
        close(err[0]);
        if (chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        // Work kept for recovery goes under the test's own folder, where the tests look for it and
        // TearDown removes it, and not into the state folder of the user who runs the tests.
        setenv("XDG_STATE_HOME", (folder + "/.state").c_str(), 1);
        if (!path.empty()) {
            setenv("PATH", path.c_str(), 1);
        }
        // Set last, after the pipes and /dev/null are open, and kept across execv. Soft and hard
        // limit are the same, so an ordinary process cannot raise its bound again.
        if (open_files != 0) {
            rlimit bound{open_files, open_files};
            setrlimit(RLIMIT_NOFILE, &bound);
        }
        // With a launcher the command line becomes launcher, program, "serve", arguments; without
        // one the program comes first.
        std::string launcher = session_launcher();
        std::string program = session_program();
        std::vector<std::string> words;
        if (!launcher.empty()) {
            words.push_back(launcher);
        }
        words.push_back(program);
        words.emplace_back("serve");
        words.insert(words.end(), arguments.begin(), arguments.end());
        // These pointers lead into the strings of `words`, so `words` must not change between here
        // and execv.
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        // execv takes a path and does not search PATH, so the `path` argument affects what the
        // server itself starts, not which server is started.
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and buffered output that
        // the child copied from the test program, which would otherwise run or print twice.
        _exit(127);
    }
    // The parent must give up its copies of the write ends, or read_all_of would never see the end
    // of either pipe.
    close(out[1]);
    close(err[1]);
    run.out = out[0];
    run.err = err[0];
    // Waits until the server has printed its address, so a test cannot connect before the port is
    // known.
    run.first_line = read_line_of(run.out);
    std::size_t colon = run.first_line.rfind(':');
    std::size_t mark = run.first_line.find("/?key=");
    if (colon != std::string::npos && mark != std::string::npos && mark > colon) {
        run.port = static_cast<unsigned short>(std::stoi(run.first_line.substr(colon + 1, mark - colon - 1)));
        // "/?key=" has 6 characters, so the key begins at mark + 6; the length takes off those 6
        // and the line feed at the end of the line.
        run.key = run.first_line.substr(mark + 6, run.first_line.size() - mark - 7);
    }
    return run;
}

// Ends the server by `signal_number` and returns its exit status (128 +
// the signal that ended it), with what it wrote on standard error.
int stop_server(server_run* run, int signal_number, std::string* errors)
{
    // The signal has to go first: both reads below end only when the server has closed its ends of
    // the pipes.
    kill(run->pid, signal_number);
    std::string rest = read_all_of(run->out);
    *errors = read_all_of(run->err);
    // Collects the child after its output has ended, so that no zombie stays behind and the status
    // is final.
    int status = 0;
    waitpid(run->pid, &status, 0);
    close(run->out);
    close(run->err);
    // A server ended by SIGTERM (15) gives 128 + 15 = 143, the number a shell would report; one
    // that ends by itself gives its own exit status.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Returns a connected socket that the caller must close, or -1 when the connection is refused or
// no descriptor is left.
int connect_to(unsigned short port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval patience{60,
                     0}; // a safety net: a server that never answers fails the test rather than hanging it
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Goes on after a partial send until all bytes are out. MSG_NOSIGNAL turns a write to a closed
// connection into an error return; the SIGPIPE it would otherwise raise would end the whole test
// program.
void send_all(int fd, const std::string& bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return; // the server may close a connection it refuses before it has read all
        }
        sent += static_cast<std::size_t>(n);
    }
}

// Sends `bytes` on a new connection, ends the sending side when `half_close`,
// and reads the answer to the end.
std::string http_exchange(unsigned short port, const std::string& bytes, bool half_close = false)
{
    int fd = connect_to(port);
    if (fd < 0) {
        // Not an empty string, because "" is what a connection closed without an answer gives, and
        // some cases expect exactly that.
        return "<no connection>";
    }
    send_all(fd, bytes);
    if (half_close) {
        // Tells the server that no more bytes will come while the answer can still be read, as
        // with a client that stops in the middle of a request.
        shutdown(fd, SHUT_WR);
    }
    // Ends when the server closes the connection, which is why the ordinary requests here carry
    // "Connection: close"; on a connection kept open it would wait for the receive timeout.
    std::string answer = read_all_of(fd);
    close(fd);
    return answer;
}

std::string host_of(const server_run& run)
{
    return "127.0.0.1:" + std::to_string(run.port);
}

std::string cookie_of(const server_run& run)
{
    return "railblocks-" + std::to_string(run.port) + "=" + run.key;
}

// A request as the page sends it: the key in its cookie, the page's own origin.
std::string request(const server_run& run, const std::string& method, const std::string& target,
                    const std::string& body = "")
{
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: " + host_of(run) +
                       "\r\nCookie: " + cookie_of(run) + "\r\nOrigin: http://" + host_of(run) +
                       "\r\nConnection: close\r\n";
    // Only a POST gets the two content lines. The length is that of the body in bytes and must
    // match, or the server would wait for more or cut the body short.
    if (method == "POST") {
        text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return text + "\r\n" + body;
}

std::string status_line(const std::string& answer)
{
    // Without a line end, find gives npos and substr returns the whole text, so "<no connection>"
    // shows in a failure as it is and an empty answer stays "".
    return answer.substr(0, answer.find("\r\n"));
}

std::string body_of(const std::string& answer)
{
    // The body begins after the first empty line, 4 bytes past the place found; an answer without
    // one has no body.
    std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
}

// Gives each test a new folder with L.dat holding `layout`. The tests start their own servers in
// it and have to stop them before they end, because TearDown removes the folder with everything in
// it.
class Serve : public ::testing::Test {
  protected:
    void SetUp() override
    {
        folder = make_session_folder();
        // A fatal failure here keeps the test body from running against a folder without its data
        // file.
        ASSERT_TRUE(write_whole_file(std::filesystem::path(folder) / "L.dat", layout));
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
    }
    std::string folder;
};

} // namespace

TEST_F(Serve, PrintsTheAddressWithItsKeyAndServesNothingWithoutIt)
{
    server_run run = start_server(folder, {"L.dat"});
    // Checked first in every test that starts a server: with port 0 there is nobody to talk to,
    // and the message shows what the server printed instead of its address.
    ASSERT_NE(run.port, 0) << run.first_line;
    // Builds the whole line again from the parsed port and key, so extra text or a wrong parse
    // shows as a difference.
    EXPECT_EQ(run.first_line,
              "serving L.dat at http://127.0.0.1:" + std::to_string(run.port) + "/?key=" + run.key + "\n");
    EXPECT_EQ(run.key.size(), 64U);
    // Has the right Host but neither key nor cookie, so the missing key is the only reason left to
    // refuse it.
    std::string stranger = "GET / HTTP/1.1\r\nHost: " + host_of(run) + "\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(status_line(http_exchange(run.port, stranger)), "HTTP/1.1 403 Forbidden");
    // The link as printed. The server answers it with a cookie and a redirect, and the requests
    // after it need only the cookie.
    std::string with_key =
        "GET /?key=" + run.key + " HTTP/1.1\r\nHost: " + host_of(run) + "\r\nConnection: close\r\n\r\n";
    std::string taken = http_exchange(run.port, with_key);
    EXPECT_EQ(status_line(taken), "HTTP/1.1 303 See Other");
    EXPECT_NE(taken.find("Set-Cookie: " + cookie_of(run) + "; Path=/; HttpOnly; SameSite=Strict\r\n"),
              std::string::npos)
        << taken;
    // The third step, what a browser does after the redirect: "/" with the cookie and no key in
    // the address.
    std::string page = http_exchange(run.port, request(run, "GET", "/"));
    EXPECT_EQ(status_line(page), "HTTP/1.1 200 OK");
    EXPECT_NE(page.find("<title>railblocks</title>"), std::string::npos);
    std::string errors;
    EXPECT_EQ(stop_server(&run, SIGTERM, &errors), 128 + SIGTERM);
    // Nothing was edited, so there is no unsaved work to report and standard error stays empty.
    EXPECT_EQ(errors, "");
    EXPECT_EQ(read_whole_file(std::filesystem::path(folder) / "L.dat"), layout);
}

TEST_F(Serve, AHostileClientIsRefusedWithItsStatusAndTheServerGoesOn)
{
    server_run run = start_server(folder, {"L.dat"});
    ASSERT_NE(run.port, 0) << run.first_line;
    std::string host = "Host: " + host_of(run) + "\r\n";
    // The start of an edit that has the key and the right origin. It stops before Content-Length
    // and the empty line, so a case can add a length that is too large or does not match what it
    // sends.
    std::string keyed = "POST /api/edit HTTP/1.1\r\n" + host + "Cookie: " + cookie_of(run) +
                        "\r\nOrigin: http://" + host_of(run) + "\r\n";
    // The cases vary one thing at a time: size, key, syntax, Host, Origin or path. The large body
    // without a key announces 200000000 bytes and sends 100000, so a 403 shows that the server did
    // not wait for the rest. The body that stops halfway announces 100 bytes and sends 5.
    struct {
        const char* what;
        std::string bytes;
        bool half_close;
        std::string status; // "" for a connection closed without an answer
    } cases[] = {
        {"a request line of a megabyte",
         "GET /" + std::string(1 << 20, 'a') + " HTTP/1.1\r\n" + host + "\r\n", false,
         "HTTP/1.1 413 Payload Too Large"},
        {"headers beyond their bound",
         "GET / HTTP/1.1\r\n" + host + "X: " + std::string(100000, 'b') + "\r\n\r\n", false,
         "HTTP/1.1 413 Payload Too Large"},
        {"a body beyond its bound", keyed + "Content-Length: 2000000\r\n\r\n" + std::string(2000000, '{'),
         false, "HTTP/1.1 413 Payload Too Large"},
        {"a large body without the key, never read",
         "POST /api/import HTTP/1.1\r\n" + host + "Content-Length: 200000000\r\n\r\n" +
             std::string(100000, 'x'),
         false, "HTTP/1.1 403 Forbidden"},
        {"no HTTP at all", "HELLO THERE\r\n\r\n", false, "HTTP/1.1 400 Bad Request"},
        {"a body that stops halfway", keyed + "Content-Length: 100\r\n\r\n{\"ver", true, ""},
        {"a request that stops in its headers", "GET / HTTP/1.1\r\nHo", true, ""},
        {"another name for the server",
         "GET / HTTP/1.1\r\nHost: attacker.example\r\nConnection: close\r\n\r\n", false,
         "HTTP/1.1 421 Misdirected Request"},
        {"a change from another site",
         "POST /api/save HTTP/1.1\r\n" + host + "Cookie: " + cookie_of(run) +
             "\r\nOrigin: http://attacker.example\r\nContent-Length: 13\r\nConnection: "
             "close\r\n\r\n{\"version\":0}",
         false, "HTTP/1.1 403 Forbidden"},
        {"a malformed edit", request(run, "POST", "/api/edit", "{\"version\": 0, \"op\": "), false,
         "HTTP/1.1 400 Bad Request"},
        {"a path out of the server", request(run, "GET", "/%2e%2e/%2e%2e/etc/passwd"), false,
         "HTTP/1.1 404 Not Found"},
        {"a path of the data file", request(run, "GET", "/../L.dat"), false, "HTTP/1.1 404 Not Found"},
    };
    for (const auto& c : cases) {
        std::string answer = http_exchange(run.port, c.bytes, c.half_close);
        EXPECT_EQ(status_line(answer), c.status) << c.what;
        // MAIN is a block name in `layout`, so finding it in an answer would mean that table data
        // had gone out.
        EXPECT_EQ(answer.find("MAIN"), std::string::npos) << c.what;
        // An ordinary request after each case shows that the server still runs and still answers a
        // client with the key.
        std::string next = http_exchange(run.port, request(run, "GET", "/api/state"));
        EXPECT_EQ(status_line(next), "HTTP/1.1 200 OK") << "after " << c.what;
    }
    std::string errors;
    EXPECT_EQ(stop_server(&run, SIGTERM, &errors), 128 + SIGTERM);
    // No case may have changed the data file, not even the save sent with another origin.
    EXPECT_EQ(read_whole_file(std::filesystem::path(folder) / "L.dat"), layout);
}

// A server limited to `open_files` descriptors serves a request among a thousand idle connections.
static void expect_served_among_idle_connections(const std::string& folder, rlim_t open_files)
{
    // Keeps the test program's own limit so that it can be put back at the end.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    rlimit more = files;
    // This process holds over a thousand sockets at once, more than a common soft limit allows. An
    // ordinary process may raise its soft limit only up to the hard one, hence the smaller of the
    // two.
    more.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &more);
    server_run run = start_server(folder, {"L.dat"}, open_files);
    // An ASSERT in a helper returns from the helper only, not from the test that called it.
    ASSERT_NE(run.port, 0) << run.first_line;
    int slow = connect_to(run.port);
    ASSERT_GE(slow, 0);
    // Stops inside the Host line, so this connection has sent bytes but never completes a request.
    send_all(slow, "GET /api/state HTTP/1.1\r\nHo");
    std::vector<int> idle;
    for (int i = 0; i < 1000; ++i) {
        int fd = connect_to(run.port);
        // Stops at the first connection that fails, and the count after the loop reports how far
        // it came.
        if (fd < 0) {
            break;
        }
        idle.push_back(fd);
    }
    EXPECT_EQ(idle.size(), 1000U);
    // Comes after all the idle connections and opens one more, so it is answered only if the
    // server finds room for a newcomer.
    std::string answer = http_exchange(run.port, request(run, "GET", "/api/state"));
    EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK") << answer;
    // The three records of `layout`: the answer is the real state and not just a good status line.
    EXPECT_NE(body_of(answer).find("\"records\":3"), std::string::npos) << answer;
    for (int fd : idle) {
        close(fd);
    }
    close(slow);
    std::string errors;
    // The message is cut to 3000 characters so that a server that complains once per connection
    // does not flood the log.
    EXPECT_EQ(stop_server(&run, SIGTERM, &errors), 128 + SIGTERM) << errors.substr(0, 3000);
    // The limit goes back to the saved one, so the next round begins as this one did.
    setrlimit(RLIMIT_NOFILE, &files);
}

TEST_F(Serve, IdleConnectionsAndASlowClientDoNotKeepTheUserOut)
{
    // A thousand connections that never send a byte, and one that sends half a request, to a
    // server that may open 200 files (more than the connections it keeps) or only 40 (fewer):
    // either way it closes the connections idle longest for new ones.
    for (rlim_t open_files : {200, 40}) {
        // Adds the limit to any failure from the helper, whose lines are the same for both rounds.
        SCOPED_TRACE(open_files);
        expect_served_among_idle_connections(folder, open_files);
    }
}

TEST_F(Serve, HoldsTheFileAsTheOneWriterWhileReadersReadItAsSaved)
{
    server_run run = start_server(folder, {"L.dat"});
    ASSERT_NE(run.port, 0) << run.first_line;
    // Version 0 is the table as loaded, and place 2 is YARD, whose speed goes from 15 to 20. The
    // accepted edit makes the version 1, which the save below has to name.
    std::string edit = "{\"version\": 0, \"op\": \"set\", \"place\": 2, \"values\": "
                       "[{\"field\": \"through_speed\", \"value\": \"20\"}]}";
    EXPECT_EQ(status_line(http_exchange(run.port, request(run, "POST", "/api/edit", edit))),
              "HTTP/1.1 200 OK");
    session_options options;
    options.folder = folder;
    // A second program that wants to write the same file while the server holds it. It must end
    // with status 2 and name the file.
    options.arguments = {"set", "YARD", "through_speed=25", "L.dat"};
    session_result refused = run_session("", options);
    EXPECT_EQ(refused.status, 2) << refused.errors;
    EXPECT_NE(refused.errors.find("L.dat"), std::string::npos) << refused.errors;
    // Reading is allowed while the server runs. The edit is still in the server's memory only, so
    // the list shows the 15 from the file.
    options.arguments = {"list", "L.dat"};
    session_result listed = run_session("", options);
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.output.find("ABS 15 mph"), std::string::npos)
        << listed.output; // as saved, not as edited
    EXPECT_EQ(status_line(http_exchange(run.port, request(run, "POST", "/api/save", "{\"version\": 1}"))),
              "HTTP/1.1 200 OK");
    // The options still hold the list command, so the same reader now sees the 20 that the save
    // wrote.
    listed = run_session("", options);
    EXPECT_NE(listed.output.find("ABS 20 mph"), std::string::npos) << listed.output;
    std::string errors;
    EXPECT_EQ(stop_server(&run, SIGTERM, &errors), 128 + SIGTERM);
    EXPECT_EQ(errors, ""); // saved: nothing to keep
}

TEST_F(Serve, EverySignalThatEndsItKeepsTheUnsavedWorkForTheNextStart)
{
    SKIP_UNDER_LAUNCHER("POSIX signals");
    // The expected statuses are 143 for SIGTERM, 129 for SIGHUP and 130 for SIGINT. Each round
    // leaves unsaved work, starts again, takes the work back and saves it.
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal_number));
        server_run run = start_server(folder, {"L.dat"});
        ASSERT_NE(run.port, 0) << run.first_line;
        std::string edit = "{\"version\": 0, \"op\": \"rename\", \"place\": 2, \"name\": \"depot\"}";
        EXPECT_EQ(status_line(http_exchange(run.port, request(run, "POST", "/api/edit", edit))),
                  "HTTP/1.1 200 OK");
        std::string errors;
        EXPECT_EQ(stop_server(&run, signal_number, &errors), 128 + signal_number);
        // No terminal to ask on: kept, never written over the file.
        EXPECT_EQ(errors.rfind("railblocks: the unsaved changes are kept in " + folder +
                                   "/.state/railblocks/L.dat-",
                               0),
                  0U)
            << errors;
        // The part of the name between "L.dat-" and ".recover" is left open; only the two ends of
        // the message are fixed.
        EXPECT_NE(errors.find(".recover for the next serve or edit of L.dat\n"), std::string::npos) << errors;
        EXPECT_EQ(read_whole_file(std::filesystem::path(folder) / "L.dat"), layout);
        // The lock went with the server, and the next start offers the work.
        server_run next = start_server(folder, {"L.dat"});
        ASSERT_NE(next.port, 0) << next.first_line;
        // The new server has loaded the old file and only reports that kept work exists; it is not
        // applied until the client takes it.
        std::string state = body_of(http_exchange(next.port, request(next, "GET", "/api/state")));
        EXPECT_NE(state.find("\"recovery\":true"), std::string::npos) << state;
        // The new server counts from version 0 again. Taking the work makes version 1, which the
        // save below names.
        std::string taken = http_exchange(
            next.port, request(next, "POST", "/api/recovery", "{\"version\": 0, \"take\": true}"));
        EXPECT_EQ(status_line(taken), "HTTP/1.1 200 OK") << taken;
        // The name typed as "depot" is held in capitals, and it is in the rows before anything is
        // saved.
        EXPECT_NE(body_of(http_exchange(next.port, request(next, "GET", "/api/rows"))).find("DEPOT"),
                  std::string::npos);
        EXPECT_EQ(
            status_line(http_exchange(next.port, request(next, "POST", "/api/save", "{\"version\": 1}"))),
            "HTTP/1.1 200 OK");
        EXPECT_EQ(stop_server(&next, SIGTERM, &errors), 128 + SIGTERM);
        EXPECT_NE(read_whole_file(std::filesystem::path(folder) / "L.dat").find("DEPOT"), std::string::npos);
        // The save above put DEPOT into the file, so the starting table has to be written again
        // for the next signal.
        ASSERT_TRUE(write_whole_file(std::filesystem::path(folder) / "L.dat", layout));
        // Takes away a backup left by the save, so that one round does not pass it to the next;
        // remove() does nothing when there is no such file.
        std::filesystem::remove(std::filesystem::path(folder) / "L.dat.bak");
    }
}

TEST_F(Serve, AnAddressItCannotGuardOrAPortInUseEndsItAtOnce)
{
    session_options options;
    options.folder = folder;
    options.arguments = {"serve", "--listen", "0.0.0.0", "L.dat"};
    // run_session returns only when the program has ended, so getting a result at all shows that
    // the server did not stay up.
    session_result everywhere = run_session("", options);
    EXPECT_EQ(everywhere.status, 2);
    EXPECT_EQ(
        everywhere.errors,
        "railblocks: serve: --listen needs one address of this machine, the one the browser reaches it by "
        "(every address at once names none the server could check requests against)\n");
    server_run run = start_server(folder, {"L.dat"});
    ASSERT_NE(run.port, 0) << run.first_line;
    // A data file of its own, so that the second server is stopped by the port and not by the
    // first one's hold on L.dat.
    ASSERT_TRUE(write_whole_file(std::filesystem::path(folder) / "M.dat", layout));
    options.arguments = {"serve", "--port", std::to_string(run.port), "M.dat"};
    session_result taken = run_session("", options);
    EXPECT_EQ(taken.status, 2);
    // rfind with position 0 gives 0 only when the text begins with the prefix. The system's own
    // reason follows the colon and is not compared.
    EXPECT_EQ(taken.errors.rfind(
                  "railblocks: serve: cannot listen on 127.0.0.1:" + std::to_string(run.port) + ": ", 0),
              0U)
        << taken.errors;
    // Port 0 would ask the system for any free port; as an explicit choice the program refuses it.
    options.arguments = {"serve", "--port", "0", "M.dat"};
    EXPECT_EQ(run_session("", options).status, 2); // a usage error
    std::string errors;
    EXPECT_EQ(stop_server(&run, SIGTERM, &errors), 128 + SIGTERM);
}

TEST_F(Serve, OpenStartsTheBrowserOnAKeyGoodForOneUseOnly)
{
    SKIP_UNDER_LAUNCHER("xdg-open");
    // The browser a user would have: a program named xdg-open that notes the address it was given.
    std::filesystem::path bin = std::filesystem::path(folder) / "bin";
    std::filesystem::create_directories(bin);
    // The script writes its first argument, without a line feed, to its own path with ".seen"
    // added, which is the named pipe made below.
    ASSERT_TRUE(write_whole_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.seen\"\n"));
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // The address reaches the test through a named pipe: reading it waits for the opener itself.
    std::filesystem::path seen = bin / "xdg-open.seen";
    // Has to exist before the server starts, or the script's redirection would create an ordinary
    // file of that name.
    ASSERT_EQ(mkfifo(seen.c_str(), 0600), 0);
    // Without O_NONBLOCK this open would wait for a writer that does not exist yet. Once the read
    // end is open, the script's open for writing does not have to wait either.
    int from_opener = open(seen.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(from_opener, 0);
    // The test's folder comes first in PATH, so its xdg-open is found before one that is
    // installed, and the rest of PATH stays available.
    server_run run = start_server(folder, {"--open", "L.dat"}, 0, bin.string() + ":" + std::getenv("PATH"));
    ASSERT_NE(run.port, 0) << run.first_line;
    std::string address = read_line_of(from_opener); // the whole address, to the opener's end
    close(from_opener);
    std::string base = "http://" + host_of(run) + "/?once=";
    // Fatal, because the next line cuts the one-use key off by the length of this prefix.
    ASSERT_EQ(address.rfind(base, 0), 0U) << address;
    std::string once = address.substr(base.size());
    EXPECT_EQ(once.size(), 64U);
    EXPECT_NE(once, run.key); // never the lasting key on a command line
    // Carries no cookie, so the one-use key alone has to let it in. The same bytes are sent twice
    // below.
    std::string opening =
        "GET /?once=" + once + " HTTP/1.1\r\nHost: " + host_of(run) + "\r\nConnection: close\r\n\r\n";
    std::string first = http_exchange(run.port, opening);
    EXPECT_EQ(status_line(first), "HTTP/1.1 303 See Other");
    // The one-use key is exchanged for the same cookie that the printed address gives.
    EXPECT_NE(first.find("Set-Cookie: " + cookie_of(run) + ";"), std::string::npos) << first;
    // The first use spent the key, so the identical request is now refused.
    EXPECT_EQ(status_line(http_exchange(run.port, opening)), "HTTP/1.1 403 Forbidden");
    std::string errors;
    EXPECT_EQ(stop_server(&run, SIGTERM, &errors), 128 + SIGTERM);
    EXPECT_EQ(errors, "");
}

TEST_F(Serve, ATableLargerThanAnyEditIsImportedByTheKeysHolder)
{
    server_run run = start_server(folder, {"L.dat"});
    ASSERT_NE(run.port, 0) << run.first_line;
    std::string table = "name,length,unit,through_signal,through_speed\r\n";
    // (3 << 20) / 2 is 1572864 bytes. Rows are added until the table has at least that size, so
    // their number follows from the size and is counted afterwards.
    for (int row = 0; table.size() < (3u << 20) / 2; ++row) {
        table += "B" + std::to_string(row) + ",150.00,FEET,CTC,20\r\n"; // 1.5 MB: beyond an edit's bound
    }
    // Each row and the heading end with one line feed, so the records are the line feeds less one.
    long rows = static_cast<long>(std::count(table.begin(), table.end(), '\n')) - 1;
    std::string answer = http_exchange(run.port, request(run, "POST", "/api/import?version=0", table));
    EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK") << answer.substr(0, 400);
    // The comma after the number keeps a longer one from matching: without it, 123 would also be
    // found in 1234.
    EXPECT_NE(body_of(answer).find("\"records\":" + std::to_string(rows) + ","), std::string::npos)
        << body_of(answer).substr(0, 400);
    // The same bytes sent as an edit are refused for their size, so the larger bound belongs to
    // the import alone.
    std::string too_large = http_exchange(run.port, request(run, "POST", "/api/edit", table));
    EXPECT_EQ(status_line(too_large), "HTTP/1.1 413 Payload Too Large");
    std::string errors;
    // The imported table was never saved, so the server may have something to say on standard
    // error; only the status is compared.
    EXPECT_EQ(stop_server(&run, SIGTERM, &errors), 128 + SIGTERM);
}
