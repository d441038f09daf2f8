// libFuzzer target for the web server's request decoding and routes: any
// method, target and body, sent with the key from the page's own origin,
// must get an answer of a known status without a fault; an answer of
// JSON must be JSON; a refused change must leave the records as they were;
// and whatever the request, the data file is written only by a save.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

#include "services/exchange.h"
#include "session/session.h"
#include "web/web_api.h"

static void fail(const char* what, const std::string& request, const std::string& answer)
{
    std::fprintf(stderr, "%s:\n%s\n---\n%s\n", what, request.c_str(), answer.c_str());
    std::abort();
}

static const std::string zeros = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
static const std::string layout = "MAIN  1234.50 FEET 1 40 0 1 0 0 0" + zeros +
                                  "MAIN   500.00 METER 0 25 3 0 1 0 0" + zeros +
                                  "YARD   150.00 FEET 0 15 3 0 0 0 0" + zeros;

static std::string bytes_of(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The layout, in a folder of the run's own made at the first input.
static const std::string& layout_path()
{
    static const std::string path = [] {
        std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("railblocks-fuzz-web-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
        return (folder / "L.dat").string();
    }();
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    // The first line is the method and the target, the rest the body.
    std::size_t line_end = input.find('\n');
    std::string line = input.substr(0, line_end);
    std::string body = line_end == std::string::npos ? "" : input.substr(line_end + 1);
    std::size_t blank = line.find(' ');
    web_request request;
    request.method = blank == std::string::npos ? "GET" : line.substr(0, blank);
    request.target = blank == std::string::npos ? line : line.substr(blank + 1);
    request.body = body;
    const std::string key(64, 'k');
    request.host = "127.0.0.1:8123";
    request.origin = "http://127.0.0.1:8123";
    request.cookie = "railblocks-8123=" + key;

    if (bytes_of(layout_path()) != layout) {
        std::ofstream(layout_path(), std::ios::binary) << layout; // every input meets the same file
    }
    edit_session session{};
    if (!session_open(&session, layout_path().c_str())) {
        fail("the layout cannot be opened", layout_path(), "");
    }
    web_state state = web_state_of(&session, make_web_guard(key, "127.0.0.1", 8123));
    std::string before = export_csv(session.file.list);
    web_response answer = web_answer(&state, request);
    static const int known[] = {200, 303, 400, 403, 404, 405, 409, 413, 421, 422};
    bool is_known = false;
    for (int status : known) {
        is_known = is_known || answer.status == status;
    }
    if (!is_known) {
        fail("an unknown status", input, std::to_string(answer.status));
    }
    if (answer.content_type == "application/json" &&
        nlohmann::json::parse(answer.body, nullptr, false).is_discarded()) {
        fail("an answer of JSON that is none", input, answer.body);
    }
    if (answer.status != 200 && export_csv(session.file.list) != before) {
        fail("a refused request changed the records", input, answer.body);
    }
    if (state.version > 0 && request.method != "POST") {
        fail("a request other than a POST changed the records", input, answer.body);
    }
    if (bytes_of(layout_path()) != layout && target_path(request.target) != "/api/save") {
        fail("a request other than a save wrote the data file", input, answer.body);
    }
    // Whatever was changed is given up, so that every input meets the same layout.
    session_discard(&session);
    session_close(&session);
    return 0;
}
