// The web server's routes and guards as a browser and a hostile client
// meet them, request by request, without a socket: what each answers, and
// that every change goes through the session exactly as the commands make
// it, or changes nothing.
#include <cstdlib>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/process.h"
#include "services/exchange.h"
#include "session/session.h"
#include "support/environment.h"
#include "support/folder.h"
#include "web/web_api.h"
#include "web/web_guard.h"
#include "web/web_request.h"

using json = nlohmann::json;

namespace {

// Twenty zero fields and the CRLF that ends a record. They follow the ten fields a test spells
// out: name, length, unit, signal, speed, direction and four flags.
const std::string zeros20 = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
// The four flags tell which sides are joined, in the order left, right, top, bottom. MAIN has 1 0
// 0 1, so a left and a bottom part follow it. A part carries the flag of the side that faces its
// block: the left part has 0 1 0 0 and the bottom part 0 0 1 0. The places are 0 for the block and
// 1 and 2 for its parts, so a block appended after these records stands at place 3.
const std::string main_with_parts = "MAIN  1234.50 FEET 1 40 0 1 0 0 1" + zeros20 +
                                    "MAIN   500.00 METER 0 25 3 0 1 0 0" + zeros20 +
                                    "MAIN   500.00 METER 0 25 3 0 0 1 0" + zeros20;
const std::string yard = "YARD   120.00 FEET 0 15 3 0 0 0 0" + zeros20;
const std::string spur = "SPUR   150.00 FEET 0 15 3 0 0 0 0" + zeros20;

// Sixty-four characters, the length that new_web_key makes, so that a key that is wrong or cut
// short differs in just that one respect.
const std::string key(64, 'a');
// Must agree with the address and port given to make_web_guard in the tests, or the guard answers
// WRONG_HOST before a route is reached.
const char* const host = "127.0.0.1:8123";

// Builds a request that the guard passes: right host, right origin, and the key in the cookie
// named after the port. A test then spoils one field, so its verdict can be laid to that field
// alone.
web_request request_of(const std::string& method, const std::string& target, const std::string& body = "")
{
    web_request request;
    request.method = method;
    request.target = target;
    request.host = host;
    request.origin = std::string("http://") + host;
    request.cookie = "railblocks-8123=" + key;
    request.body = body;
    return request;
}

// Takes the first header whose name matches exactly, capitals included. A header that is not there
// gives an empty string, which is how a test can also assert that a header is absent.
std::string header_of(const web_response& response, const std::string& name)
{
    for (const auto& header : response.headers) {
        if (header.first == name) {
            return header.second;
        }
    }
    return "";
}

// Runs the routes over a real session on a file in a temporary folder. A test calls open first,
// then sends requests through get and post, and compares the answers with the session in memory
// and the file on disk.
class WebApi : public TempFolder {
  protected:
    // The ASSERT here ends open and not the test that called it, so after a failed open the test
    // still runs on, with a state that was not made from the session.
    void open(const std::string& records)
    {
        put_file("L.dat", records);
        // Set before the session opens, so that what is kept under the user's state directory
        // lands in the test's own folder and one test's unsaved work is not offered to another.
        state_home = std::make_unique<variable_as>("XDG_STATE_HOME", (folder / "state").string());
        ASSERT_TRUE(session_open(&session, "L.dat"));
        state = web_state_of(&session, make_web_guard(key, "127.0.0.1", 8123));
    }
    // The order matters: the session is closed while its folder and the variable still stand, then
    // the variable is let go, and the base class cleans up last.
    void TearDown() override
    {
        session_close(&session);
        state_home.reset();
        TempFolder::TearDown();
    }
    // Goes through web_answer, so the guard judges the request before its route does.
    web_response get(const std::string& target)
    {
        return web_answer(&state, request_of("GET", target));
    }
    // Does not look at the status. A body that is not JSON makes the parser throw, which fails the
    // test.
    json get_json(const std::string& target)
    {
        return json::parse(get(target).body);
    }
    // Sends a change as the page would, with the version it last saw. The version is read from the
    // state at the time of the call, so posts in a row stay current. A body that brings its own
    // version keeps it, which is how a test sends a stale one.
    web_response post(const std::string& path, json body)
    {
        if (!body.contains("version")) {
            body["version"] = state.version;
        }
        return web_answer(&state, request_of("POST", path, body.dump()));
    }
    // Lists the first cell of the rows in the order shown, with a star after a part. The cell is
    // kept as sent, so a part comes out as "  left part*" with its two blanks of indent.
    std::vector<std::string> names_shown(const std::string& query)
    {
        std::vector<std::string> names;
        json page = get_json("/api/rows?" + query);
        for (const json& row : page["rows"]) {
            names.push_back(row["cells"][0].get<std::string>() + (row["part"].get<bool>() ? "*" : ""));
        }
        return names;
    }
    // The whole layout in memory as one string. Comparing it before and after a request shows a
    // change in any exported field, and leaves the disk out of it.
    std::string records() const
    {
        return export_csv(session.file.list);
    }

    // The state is made from this object's address, so a test that closes and reopens the session
    // does it in place and then makes the state anew.
    edit_session session{};
    web_state state{};
    std::unique_ptr<variable_as> state_home;
};

} // namespace

// The lambdas are called on the spot: each takes a good request, changes what its case is about
// and hands back the result. The labels are printed when a verdict differs.
TEST(WebGuard, JudgesEveryRequestByItsHostItsKeyAndTheOriginOfAChange)
{
    web_guard guard = make_web_guard(key, "127.0.0.1", 8123);
    struct {
        const char* what;
        web_request request;
        guard_verdict verdict;
    } cases[] = {
        {"a page of the layout", request_of("GET", "/api/state"), guard_verdict::PASS},
        {"a change from its own page", request_of("POST", "/api/undo"), guard_verdict::PASS},
        {"no key",
         [] {
             web_request r = request_of("GET", "/");
             r.cookie = "";
             return r;
         }(),
         guard_verdict::NO_KEY},
        {"a wrong key",
         [] {
             web_request r = request_of("GET", "/");
             r.cookie = "railblocks-8123=" + std::string(64, 'b');
             return r;
         }(),
         guard_verdict::NO_KEY},
        {"the key cut short",
         [] {
             web_request r = request_of("GET", "/");
             // Sixty-three characters that all match the end of the key: a comparison must take
             // the length into account as well.
             r.cookie = "railblocks-8123=" + key.substr(1);
             return r;
         }(),
         guard_verdict::NO_KEY},
        {"the key of another port's server",
         [] {
             web_request r = request_of("GET", "/");
             // Browsers do not keep cookies apart by port, so servers on two ports of one host see
             // each other's. The port in the cookie's name tells them apart, even where the value
             // would fit.
             r.cookie = "railblocks-8124=" + key;
             return r;
         }(),
         guard_verdict::NO_KEY},
        {"the key among other cookies",
         [] {
             web_request r = request_of("GET", "/");
             r.cookie = "a=b; railblocks-8123=" + key + "; c=d";
             return r;
         }(),
         guard_verdict::PASS},
        {"the key in the address",
         [] {
             // TAKE_KEY and not PASS: the key is right, but the answer is to be a redirect that
             // moves it into a cookie, not the page itself.
             web_request r = request_of("GET", "/?key=" + key);
             r.cookie = "";
             return r;
         }(),
         guard_verdict::TAKE_KEY},
        {"a wrong key in the address",
         [] {
             web_request r = request_of("GET", "/?key=" + std::string(64, 'c'));
             r.cookie = "";
             return r;
         }(),
         guard_verdict::NO_KEY},
        {"the key in the address of a change",
         [] {
             // A key in the address counts for opening a page, not for a change. A POST has to
             // bring the cookie even when the key in its address is right.
             web_request r = request_of("POST", "/api/undo?key=" + key);
             r.cookie = "";
             return r;
         }(),
         guard_verdict::NO_KEY},
        {"another name for the server (DNS rebinding)",
         [] {
             web_request r = request_of("GET", "/api/state");
             // With rebinding, a foreign name is made to resolve to this machine. The browser
             // still sends that name as Host, so the Host header gives it away although the
             // connection is local and the cookie here is right.
             r.host = "attacker.example:8123";
             return r;
         }(),
         guard_verdict::WRONG_HOST},
        {"the right name on another port",
         [] {
             web_request r = request_of("GET", "/api/state");
             r.host = "127.0.0.1:8124";
             return r;
         }(),
         guard_verdict::WRONG_HOST},
        {"no Host",
         [] {
             web_request r = request_of("GET", "/api/state");
             r.host = "";
             return r;
         }(),
         guard_verdict::WRONG_HOST},
        {"localhost",
         [] {
             web_request r = request_of("GET", "/api/state");
             r.host = "localhost:8123";
             return r;
         }(),
         guard_verdict::PASS},
        {"a change from another site",
         [] {
             web_request r = request_of("POST", "/api/save");
             r.origin = "http://attacker.example";
             return r;
         }(),
         guard_verdict::FOREIGN_ORIGIN},
        {"a change from a page of another port",
         [] {
             web_request r = request_of("POST", "/api/save");
             // The origin is compared with its port: a page served from another port of the same
             // machine is foreign.
             r.origin = "http://127.0.0.1:8124";
             return r;
         }(),
         guard_verdict::FOREIGN_ORIGIN},
        {"a change of no origin",
         [] {
             web_request r = request_of("POST", "/api/save");
             r.origin = "";
             return r;
         }(),
         guard_verdict::FOREIGN_ORIGIN},
        {"a change whose referer is the page",
         [] {
             web_request r = request_of("POST", "/api/save");
             r.origin = "";
             // With no Origin header, the Referer decides instead. It is a full address, so what
             // must match is the part up to the slash after the port.
             r.referer = std::string("http://") + host + "/";
             return r;
         }(),
         guard_verdict::PASS},
        {"a change whose referer only begins like it",
         [] {
             web_request r = request_of("POST", "/api/save");
             r.origin = "";
             r.referer = std::string("http://") + host + "0/";
             return r;
         }(),
         guard_verdict::FOREIGN_ORIGIN},
        {"an origin of null (a sandboxed page)",
         [] {
             web_request r = request_of("POST", "/api/save");
             // The word null is what a browser really sends here. It is an Origin that is present
             // and does not match, not a missing one.
             r.origin = "null";
             return r;
         }(),
         guard_verdict::FOREIGN_ORIGIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(judge_request(guard, c.request), c.verdict) << c.what;
    }
}

// Checks the answer by itself, with the verdict handed in. The 303 makes the browser fetch "/"
// anew without the query, so the key does not stay in the address bar. HttpOnly hides the cookie
// from scripts, and SameSite=Strict keeps it off requests that other sites start.
TEST(WebGuard, TheKeyInTheAddressBecomesACookieNoScriptCanReadAndLeavesTheAddress)
{
    web_guard guard = make_web_guard(key, "127.0.0.1", 8123);
    web_request request = request_of("GET", "/?key=" + key);
    request.cookie = "";
    web_response response = guard_response(guard, request, guard_verdict::TAKE_KEY);
    EXPECT_EQ(response.status, 303);
    EXPECT_EQ(header_of(response, "Location"), "/");
    EXPECT_EQ(header_of(response, "Set-Cookie"),
              "railblocks-8123=" + key + "; Path=/; HttpOnly; SameSite=Strict");
    // Keys come from the system's random source: never twice the same, 256 bits each.
    std::set<std::string> keys;
    // Sixty-four hexadecimal digits of four bits each make the 256 bits. The set drops repeats, so
    // a size of 20 at the end proves that the 20 keys all differ.
    for (int i = 0; i < 20; ++i) {
        std::string made = new_web_key();
        EXPECT_EQ(made.size(), 64U);
        EXPECT_EQ(made.find_first_not_of("0123456789abcdef"), std::string::npos) << made;
        keys.insert(made);
    }
    EXPECT_EQ(keys.size(), 20U);
}

TEST_F(WebApi, TheKeyForOneUseOpensThePageOnceAndNeverAgain)
{
    open(main_with_parts);
    // Set after open, because open replaces the whole state and the guard with it.
    state.guard.once = std::string(64, 'd');
    // The target keeps its own copy of the key, so the second request below sends the same address
    // again after the guard has used the key up. The cookie is emptied so that nothing but the
    // address can open the page.
    web_request opened = request_of("GET", "/?once=" + state.guard.once);
    opened.cookie = "";
    web_response first = web_answer(&state, opened);
    EXPECT_EQ(first.status, 303);
    EXPECT_EQ(header_of(first, "Set-Cookie"),
              "railblocks-8123=" + key + "; Path=/; HttpOnly; SameSite=Strict");
    EXPECT_EQ(web_answer(&state, opened).status, 403); // used up
    opened.target = "/?once=";
    EXPECT_EQ(web_answer(&state, opened).status, 403); // an empty key opens nothing
    opened.target = "/?key=" + key;
    EXPECT_EQ(web_answer(&state, opened).status, 303); // the printed key stays good
}

// Names are matched whole, so filterx is passed over for filter. A plus sign is a blank, and
// escapes are decoded to raw bytes. A name without an equals sign is FOUND with an empty value,
// which differs from ABSENT. A percent sign needs two hexadecimal digits after it, or the value is
// MALFORMED.
TEST(WebRequest, ReadsTheQueryAsAFormSendsItAndRefusesABadEscape)
{
    struct {
        const char* target;
        const char* name;
        query_found found;
        const char* value;
    } cases[] = {
        {"/api/rows?filter=MAIN", "filter", query_found::FOUND, "MAIN"},
        {"/api/rows?offset=5&filter=a+b%20c", "filter", query_found::FOUND, "a b c"},
        {"/api/rows?filter=%C3%89", "filter", query_found::FOUND, "\xC3\x89"},
        {"/api/rows?filterx=1&filter=2", "filter", query_found::FOUND, "2"},
        {"/api/rows?filter", "filter", query_found::FOUND, ""},
        {"/api/rows", "filter", query_found::ABSENT, ""},
        {"/api/rows?offset=1", "filter", query_found::ABSENT, ""},
        {"/api/rows?filter=%4", "filter", query_found::MALFORMED, ""},
        {"/api/rows?filter=%zz", "filter", query_found::MALFORMED, ""},
        {"/api/rows?filter=%", "filter", query_found::MALFORMED, ""},
    };
    for (const auto& c : cases) {
        std::string value;
        EXPECT_EQ(query_value(c.target, c.name, &value), c.found) << c.target;
        // The value is compared just where one was found; for the other outcomes the table makes
        // no claim about what is left in it.
        if (c.found == query_found::FOUND) {
            EXPECT_EQ(value, c.value) << c.target;
        }
    }
    EXPECT_EQ(target_path("/api/rows?offset=1"), "/api/rows");
}

TEST_F(WebApi, EveryAnswerKeepsThePageToTheServersOwnScriptsAndFrames)
{
    open(main_with_parts + yard);
    web_request stranger = request_of("GET", "/");
    stranger.cookie = "";
    // One answer of each kind: page, script, JSON, book, drawing, an unknown path and a refusal by
    // the guard. The checks after the loop pick the first and the last by index, so new entries
    // belong between them.
    std::vector<web_response> answers = {get("/"),
                                         get("/app.js"),
                                         get("/api/state"),
                                         get("/book"),
                                         get("/drawing.svg?place=0"),
                                         get("/no/such/page"),
                                         web_answer(&state, stranger)};
    for (const web_response& answer : answers) {
        std::string policy = header_of(answer, "Content-Security-Policy");
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << answer.body.substr(0, 80);
        EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
        EXPECT_EQ(policy.find("script-src 'unsafe-inline'"), std::string::npos);
        EXPECT_EQ(header_of(answer, "X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(header_of(answer, "X-Frame-Options"), "DENY");
        // An empty result means the header is absent. Without it, browsers keep the answer from
        // scripts of other origins.
        EXPECT_EQ(header_of(answer, "Access-Control-Allow-Origin"), "");
    }
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_NE(answers[0].body.find("<script type=\"module\" src=\"/app.js\">"), std::string::npos);
    EXPECT_EQ(answers[0].body.find("<script>"), std::string::npos); // no inline script at all
    EXPECT_EQ(answers[6].status, 403);
    // The refusal page must not give away a name from the layout to someone without the key.
    EXPECT_EQ(answers[6].body.find("MAIN"), std::string::npos);
}

// The paths try dot segments plain and escaped, a doubled slash, an escaped NUL, and a known path
// with more appended. L.dat does exist in the folder, so if a path reached the disk its MAIN would
// show up in the body.
TEST_F(WebApi, NoPathOfARequestReachesAFileOfTheDisk)
{
    open(main_with_parts);
    for (const char* target :
         {"/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/app.js/../../L.dat", "/L.dat", "/api/../L.dat",
          "//etc/passwd", "/index.html%00.js", "/page/app.js"}) {
        web_response answer = get(target);
        EXPECT_EQ(answer.status, 404) << target;
        EXPECT_EQ(answer.body.find("MAIN"), std::string::npos) << target;
        EXPECT_EQ(answer.body.find("root:"), std::string::npos) << target;
    }
    // The request carries the right key and origin, so it is the method that is refused, with 405.
    web_response put = web_answer(&state, request_of("PUT", "/L.dat", "x"));
    EXPECT_EQ(put.status, 405);
    EXPECT_EQ(file("L.dat"), main_with_parts);
}

// A refused value comes back as 422 with the field's name, so the page can put the message beside
// it. Here 70 is above the limit of 60. The version stays 0, so the page may correct the value and
// send it again without a reload.
TEST_F(WebApi, AValueOutsideItsRuleIsRefusedBesideItsFieldAndChangesNothing)
{
    open(main_with_parts + yard);
    std::string before = records();
    web_response refused =
        post("/api/edit",
             {{"op", "set"}, {"place", 0}, {"values", {{{"field", "through_speed"}, {"value", "70"}}}}});
    EXPECT_EQ(refused.status, 422);
    json answer = json::parse(refused.body);
    EXPECT_EQ(answer["field"], "through_speed");
    EXPECT_EQ(answer["message"], "through_speed: '70' is outside 5 to 60");
    EXPECT_EQ(answer["version"], 0);
    EXPECT_EQ(records(), before);
    EXPECT_FALSE(session.modified);
    // A word the data file cannot hold is refused as the commands refuse it.
    web_response greek = post("/api/edit", {{"op", "rename"}, {"place", 0}, {"name", "\xCE\xA9"}});
    EXPECT_EQ(greek.status, 422);
    EXPECT_EQ(json::parse(greek.body)["message"],
              "name: '\xCE\xA9' holds a character beyond Latin-1, which a data file cannot hold");
    EXPECT_EQ(records(), before);
}

// Eight steps, each using the places left by the one before. MAIN and its parts hold 0 to 2 and
// YARD 3, so the part added to YARD gets place 4. The rename is sent for that part and still
// renames the whole block.
TEST_F(WebApi, EditsUndoRedoAndSaveWriteTheFileAsTheCommandsDo)
{
    open(main_with_parts + yard);
    struct {
        const char* path;
        json body;
    } steps[] = {
        {"/api/edit",
         {{"op", "set"}, {"place", 1}, {"values", {{{"field", "through_speed"}, {"value", "30"}}}}}},
        {"/api/edit",
         {{"op", "add_part"},
          {"place", 3},
          {"side", "top"},
          {"values",
           {{{"field", "length"}, {"value", "180"}},
            {{"field", "unit"}, {"value", "feet"}},
            {{"field", "through_signal"}, {"value", "CTC"}},
            {{"field", "through_speed"}, {"value", "20"}}}}}},
        {"/api/edit", {{"op", "rename"}, {"place", 4}, {"name", "depot"}}},
        {"/api/undo", json::object()},
        {"/api/redo", json::object()},
        {"/api/edit",
         {{"op", "add_block"},
          {"name", "west"},
          {"values",
           {{{"field", "length"}, {"value", "110"}},
            {{"field", "unit"}, {"value", "m"}},
            {{"field", "through_signal"}, {"value", "ABS"}},
            {{"field", "through_speed"}, {"value", "5"}},
            {{"field", "through_direction"}, {"value", "right to left"}}}}}},
        {"/api/edit", {{"op", "remove"}, {"place", 2}}},
        {"/api/save", json::object()},
    };
    for (const auto& step : steps) {
        web_response answer = post(step.path, step.body);
        EXPECT_EQ(answer.status, 200) << step.path << " " << step.body.dump() << ": " << answer.body;
    }
    // Undo, redo and save each raise the version by one just as an edit does: five edits, one
    // undo, one redo and one save make 8.
    EXPECT_EQ(state.version, 8);
    EXPECT_FALSE(session.modified);
    // Names are written in capitals, the unit m as METER and right to left as 2. Removing the
    // bottom part cleared MAIN's fourth flag as well. The top part set DEPOT's third flag and
    // carries the fourth itself, facing its block.
    EXPECT_EQ(file("L.dat"),
              "MAIN  1234.50 FEET 1 40 0 1 0 0 0" + zeros20 + "MAIN   500.00 METER 0 30 3 0 1 0 0" + zeros20 +
                  "DEPOT   120.00 FEET 0 15 3 0 0 1 0" + zeros20 + "DEPOT   180.00 FEET 1 20 0 0 0 0 1" +
                  zeros20 + "WEST   110.00 METER 0 5 2 0 0 0 0" + zeros20);
    json saved = get_json("/api/state");
    EXPECT_EQ(saved["modified"], false);
    // Saving does not empty the undo list: the last edit can still be taken back.
    EXPECT_EQ(saved["undo"], "the part removed from MAIN");
}

TEST_F(WebApi, AChangeMadeOnAnOlderVersionIsRefusedAndNothingApplied)
{
    open(main_with_parts + yard);
    json first = {{"version", 0},
                  {"op", "set"},
                  {"place", 0},
                  {"values", {{{"field", "through_speed"}, {"value", "45"}}}}};
    EXPECT_EQ(post("/api/edit", first).status, 200);
    std::string after_first = records();
    // Names version 0 outright, so post leaves it alone, although the first edit has moved the
    // state on. The same body goes to undo and save, since the version is judged before anything
    // else they might need.
    json second = {{"version", 0},
                   {"op", "set"},
                   {"place", 0},
                   {"values", {{{"field", "through_speed"}, {"value", "50"}}}}};
    for (const char* path : {"/api/edit", "/api/undo", "/api/save"}) {
        web_response stale = post(path, second);
        EXPECT_EQ(stale.status, 409) << path;
        EXPECT_EQ(json::parse(stale.body)["message"], "the layout changed in another window: reload") << path;
    }
    EXPECT_EQ(records(), after_first);
    EXPECT_EQ(file("L.dat"), main_with_parts + yard);
    // A stale undo must not use up the one edit on the list.
    EXPECT_EQ(session.undo.size(), 1U);
}

// The checks come in a fixed order, and a body gets the status of the first it fails: 400 if it is
// not a JSON object, 409 if the version is missing, not a number or not the current one, 422 if
// the change itself makes no sense. All cases rely on version 0 staying current, so none of them
// may change anything.
TEST_F(WebApi, AMalformedChangeGetsItsStatusAndTheServerGoesOn)
{
    open(main_with_parts);
    struct {
        const char* body;
        int status;
    } cases[] = {
        {"", 400},
        {"not json", 400},
        {"[1, 2]", 400},
        {"{\"version\": 0, \"op\": \"set\", \"place\": 0, \"values\": [", 400},
        {"{}", 409},
        {"{\"version\": \"0\"}", 409},
        {"{\"version\": 0}", 422},
        {"{\"version\": 0, \"op\": \"fly\"}", 422},
        {"{\"version\": 0, \"op\": \"set\", \"place\": 0, \"values\": {\"length\": \"5\"}}", 422},
        {"{\"version\": 0, \"op\": \"set\", \"place\": 0, \"values\": [{\"field\": \"length\", \"value\": "
         "5}]}",
         422},
        {"{\"version\": 0, \"op\": \"set\", \"place\": 99, \"values\": [{\"field\": \"length\", \"value\": "
         "\"5\"}]}",
         422},
        {"{\"version\": 0, \"op\": \"set\", \"place\": -1, \"values\": []}", 422},
        {"{\"version\": 0, \"op\": \"add_part\", \"place\": 0, \"side\": \"up\"}", 422},
        {"{\"version\": 0, \"op\": \"rename\", \"place\": 0}", 422},
        {"{\"version\": 0, \"op\": \"set\", \"place\": 0, \"values\": [{\"field\": \"colour\", \"value\": "
         "\"red\"}]}",
         422},
    };
    for (const auto& c : cases) {
        // Sent without post, which would add a version and could not carry text that is not JSON.
        web_response answer = web_answer(&state, request_of("POST", "/api/edit", c.body));
        EXPECT_EQ(answer.status, c.status) << c.body << ": " << answer.body;
        // Parsing the body also shows that a refusal is itself JSON with an ok of false, even when
        // the request was not.
        EXPECT_FALSE(json::parse(answer.body)["ok"].get<bool>()) << c.body;
    }
    EXPECT_EQ(records(), export_csv(session.file.list));
    EXPECT_FALSE(session.modified);
    EXPECT_EQ(get("/api/state").status, 200);
}

// JSON carries the names unchanged, while the book and the drawing, which are documents the
// browser renders, must escape them. The name that already holds an escaped ampersand has to have
// that ampersand escaped again, or the reader would see a different name.
TEST_F(WebApi, AHostileNameReachesThePageOnlyAsText)
{
    // A name holds up to 11 bytes of anything but blanks.
    const std::string names[] = {"<script>", "\"><svg/x>", "a&amp;b", "'-alert()-"};
    std::string file_bytes;
    for (const std::string& name : names) {
        // Each name makes a block without parts, so the index in the list is also its place.
        file_bytes += name + "   150.00 FEET 0 15 3 0 0 0 0" + zeros20;
    }
    open(file_bytes);
    json rows = get_json("/api/rows");
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(rows["rows"][i]["cells"][0], names[i]); // as text, for the page to set as text
        json record = get_json("/api/record?place=" + std::to_string(i));
        EXPECT_EQ(record["name"], names[i]);
        for (const std::string& target : {std::string("/book"), "/drawing.svg?place=" + std::to_string(i)}) {
            std::string document = get(target).body;
            EXPECT_EQ(document.find(names[i]), std::string::npos)
                << target << " shows " << names[i] << " unescaped";
            EXPECT_EQ(document.find("<script"), std::string::npos) << target;
        }
    }
    // The rows hold the names unescaped, so the type matters: as HTML, the browser would read them
    // as elements.
    EXPECT_EQ(get("/api/rows").content_type, "application/json");
}

// Blocks are sorted and their parts travel with them in the order of the records; a part's own
// length does not count. As text, 1234.50 would fall between 120.00 and 150.00, so the sort by
// length shows that numbers are compared. The filter ignores case and looks at block names. Offset
// and limit are applied last and count rows, parts included.
TEST_F(WebApi, TheTableSortsAndFiltersBlocksWithTheirPartsBeneath)
{
    open(main_with_parts + yard + spur);
    struct {
        const char* query;
        std::vector<std::string> names;
    } cases[] = {
        {"", {"MAIN", "left part*", "bottom part*", "YARD", "SPUR"}},
        {"sort=0", {"MAIN", "left part*", "bottom part*", "SPUR", "YARD"}},
        {"sort=0&desc=1", {"YARD", "SPUR", "MAIN", "left part*", "bottom part*"}},
        {"sort=1", {"YARD", "SPUR", "MAIN", "left part*", "bottom part*"}}, // 120 < 150 < 1234.5, as numbers
        {"sort=1&desc=1", {"MAIN", "left part*", "bottom part*", "SPUR", "YARD"}},
        {"filter=ar", {"YARD"}},
        {"filter=A&sort=0", {"MAIN", "left part*", "bottom part*", "YARD"}},
        {"filter=part", {}}, // a part carries its block's name only
        {"offset=1&limit=2", {"left part*", "bottom part*"}},
        {"sort=0&offset=3", {"SPUR", "YARD"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> shown = names_shown(c.query);
        for (std::string& name : shown) {
            // Drops the indent of the parts, so that the table above can be written without it.
            name.erase(0, name.find_first_not_of(' '));
        }
        EXPECT_EQ(shown, c.names) << c.query;
    }
    // MAIN with its two parts and YARD make 4: the total counts rows after the filter, not blocks.
    EXPECT_EQ(get_json("/api/rows?filter=A")["total"], 4);
    // Numbers must be plain digits within range: a sign, an exponent, a sixth column or a limit
    // above 1000 is a 400, not silently corrected.
    for (const char* bad : {"offset=-1", "limit=1001", "sort=6", "sort=x", "offset=1e3", "filter=%ZZ"}) {
        EXPECT_EQ(get(std::string("/api/rows?") + bad).status, 400) << bad;
    }
    // The order follows the records as they change.
    ASSERT_EQ(post("/api/edit", {{"op", "rename"}, {"place", 4}, {"name", "ALPHA"}}).status, 200);
    EXPECT_EQ(names_shown("sort=0").front(), "ALPHA");
}

TEST_F(WebApi, ARecordsFormGreysTheTracksThatAreNotThere)
{
    open(main_with_parts + yard);
    json record = get_json("/api/record?place=0");
    EXPECT_EQ(record["name"], "MAIN");
    // A side of null marks a block; a part gives the name of its side and the place of its block.
    EXPECT_EQ(record["side"], nullptr);
    std::map<std::string, json> fields;
    for (const json& field : record["fields"]) {
        fields[field["field"].get<std::string>()] = field;
    }
    EXPECT_EQ(fields["through_signal"]["text"], "CTC");
    EXPECT_EQ(fields["through_signal"]["choices"], json({"CTC", "ABS"}));
    EXPECT_EQ(fields["unit"]["text"], "FEET");
    EXPECT_FALSE(fields["cross_exists"]["absent"].get<bool>()); // the switch itself is always there
    // The cross track's fields are all zero in this record, so its speed does not apply. The field
    // that says whether the track exists stays open, or there would be no way to add one.
    EXPECT_TRUE(fields["cross_speed"]["absent"].get<bool>());
    EXPECT_FALSE(fields["through_speed"]["absent"].get<bool>());
    // MAIN's flags 1 0 0 1 take left and bottom, which leaves these two for a new part.
    EXPECT_EQ(record["free_sides"], json({"right", "top"}));
    EXPECT_EQ(record["parts"].size(), 2U);
    json part = get_json("/api/record?place=2");
    EXPECT_EQ(part["side"], "bottom");
    EXPECT_EQ(part["block_place"], 0);
    // A place past the end and a request with no place at all get the same 404.
    EXPECT_EQ(get("/api/record?place=9").status, 404);
    EXPECT_EQ(get("/api/record").status, 404);
}

TEST_F(WebApi, CheckFindsTheProblemsOfTheRecordsAsTheyStandEachWithItsBlock)
{
    open(main_with_parts + yard);
    EXPECT_EQ(get_json("/api/check")["problems"].size(), 0U) << get_json("/api/check").dump();
    // A flag whose part is not there: set as a hand-edited file has it, through a part's removal undone by
    // hand.
    ASSERT_EQ(post("/api/edit", {{"op", "remove"}, {"place", 1}}).status, 200);
    ASSERT_EQ(post("/api/undo", json::object()).status, 200);
    EXPECT_EQ(get_json("/api/check")["problems"].size(), 0U);
    session_close(&session);
    put_file("L.dat", main_with_parts + "YARD   120.00 FEET 0 15 3 1 0 0 0" + zeros20);
    ASSERT_TRUE(session_open(&session, "L.dat"));
    // The state has to be made again for the reopened session, with the version back at its start.
    state = web_state_of(&session, make_web_guard(key, "127.0.0.1", 8123));
    json problems = get_json("/api/check")["problems"];
    ASSERT_EQ(problems.size(), 1U) << problems.dump();
    EXPECT_EQ(problems[0]["line"], 4);
    EXPECT_EQ(problems[0]["place"], 3);
}

#if !defined(_WIN32)
TEST_F(WebApi, UnsavedWorkOfAnEarlierRunIsOfferedAndTakenAsOneChange)
{
    open(main_with_parts + yard);
    ASSERT_EQ(post("/api/edit", {{"op", "rename"}, {"place", 3}, {"name", "DEPOT"}}).status, 200);
    // Keeps the edit apart from the data file. Closing the session then leaves it there, and the
    // next open finds it and offers it.
    ASSERT_TRUE(session_keep_unsaved(&session));
    session_close(&session);
    ASSERT_TRUE(session_open(&session, "L.dat"));
    state = web_state_of(&session, make_web_guard(key, "127.0.0.1", 8123));
    EXPECT_EQ(get_json("/api/state")["recovery"], true);
    // Taking the work puts it into memory as an unsaved change, so the layout counts as modified
    // and the offer is gone. A second take finds nothing on offer and gets 422.
    web_response taken = post("/api/recovery", {{"take", true}});
    EXPECT_EQ(taken.status, 200) << taken.body;
    EXPECT_EQ(get_json("/api/state")["recovery"], false);
    EXPECT_EQ(get_json("/api/state")["modified"], true);
    EXPECT_EQ(get_json("/api/rows")["rows"][3]["cells"][0], "DEPOT");
    EXPECT_EQ(file("L.dat"), main_with_parts + yard); // only a save writes it
    EXPECT_EQ(post("/api/recovery", {{"take", true}}).status, 422);
    ASSERT_EQ(post("/api/save", json::object()).status, 200);
    EXPECT_NE(file("L.dat").find("DEPOT"), std::string::npos);
}
#endif

TEST_F(WebApi, AnImportedTableTakesThePlaceOfTheRecordsAsOneEditThatUndoGivesBack)
{
    open(main_with_parts + yard);
    std::string before = records();
    std::string table = export_csv(session.file.list);
    table.replace(table.find("YARD"), 4, "DEPO"); // the same layout with YARD renamed, and a block more
    // A row of the table has one column that the data file lacks: the side, second in line and
    // empty for a block.
    table += "SPUR,,150.00,FEET,0,15,3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
    // The body is the table itself, so the version travels in the query. More parameters are
    // appended to it and must begin with an ampersand.
    auto import = [&](const std::string& query, const std::string& body) {
        return web_answer(
            &state, request_of("POST", "/api/import?version=" + std::to_string(state.version) + query, body));
    };
    web_response taken = import("", table);
    ASSERT_EQ(taken.status, 200) << taken.body;
    EXPECT_EQ(json::parse(taken.body)["message"], "4 records replaced by 5");
    std::vector<std::string> shown = names_shown("");
    EXPECT_EQ(shown, (std::vector<std::string>{"MAIN", "  left part*", "  bottom part*", "DEPO", "SPUR"}));
    EXPECT_EQ(get_json("/api/state")["undo"], "the import of the table");
    ASSERT_EQ(post("/api/undo", json::object()).status, 200);
    // One undo gives back the renamed block and takes away the added one, and since the file was
    // not saved in between, the layout counts as unmodified again.
    EXPECT_EQ(records(), before);
    EXPECT_FALSE(session.modified);
    EXPECT_EQ(session.message, "undone: the import of the table");
    ASSERT_EQ(post("/api/redo", json::object()).status, 200);
    EXPECT_EQ(names_shown("").size(), 5U);

    // Faults are told as import tells them, the first twenty and a count; nothing changes.
    std::string after = records();
    std::string faulty = table.substr(0, table.find("\r\n") + 2);
    for (int row = 0; row < 25; ++row) {
        faulty += "R" + std::to_string(row) +
                  ",,5.00,FEET,1,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
    }
    web_response refused = import("", faulty);
    EXPECT_EQ(refused.status, 422);
    json faults = json::parse(refused.body)["faults"];
    // The 25 rows have one fault each. Twenty are told and one closing line counts the other 5,
    // which makes 21 entries.
    ASSERT_EQ(faults.size(), 21U) << refused.body;
    EXPECT_EQ(faults[0], "the table:2: length: '5.00' is outside 100 to 10000");
    EXPECT_EQ(faults[20], "... and 5 more faults in 5 rows (nothing was changed)");
    EXPECT_EQ(records(), after);

    // A table that would take most of the layout away needs the word again.
    std::string one = table.substr(0, table.find("\r\n") + 2) +
                      "WEST,,150.00,FEET,0,15,3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
    // The answer's replace flag lets the page tell this refusal from a faulty table: the table is
    // good, and sending it again with replace=1 is enough.
    web_response shrinking = import("", one);
    EXPECT_EQ(shrinking.status, 422);
    EXPECT_EQ(json::parse(shrinking.body)["replace"], true);
    EXPECT_EQ(json::parse(shrinking.body)["message"], "the layout holds 5 records and the table 1: the "
                                                      "import would remove 4 of them; import it with Replace "
                                                      "to replace them all the same");
    EXPECT_EQ(records(), after);
    EXPECT_EQ(import("&replace=1", one).status, 200);
    EXPECT_EQ(names_shown(""), (std::vector<std::string>{"WEST"}));
    // Sent without the lambda, which would fill in the current version. After the imports, undo
    // and redo above, version 0 is long past.
    EXPECT_EQ(web_answer(&state, request_of("POST", "/api/import?version=0", one)).status, 409);
    EXPECT_EQ(import("&format=%zz", one).status, 400);
}

#if !defined(_WIN32)
TEST_F(WebApi, TheBookOfTheRecordsAsTheyStandIsPrintedToPdfWhereTheBrowserIs)
{
    // Without a browser the test is skipped, so it can run on any machine. Where the variable is
    // set it fails instead, so that a missing browser cannot pass unnoticed as a skip.
    if (process_find_browser().empty()) {
        if (std::getenv("RAILBLOCKS_REQUIRE_CHROMIUM") != nullptr) {
            FAIL() << "chromium is needed, and RAILBLOCKS_REQUIRE_CHROMIUM is set";
        }
        GTEST_SKIP() << "chromium is not installed";
    }
    open(main_with_parts + yard);
    // The rename is left unsaved, so a book that shows DEPOT can only have come from the records
    // in memory.
    ASSERT_EQ(post("/api/edit", {{"op", "rename"}, {"place", 3}, {"name", "DEPOT"}}).status, 200);
    web_response book = get("/book.pdf");
    ASSERT_EQ(book.status, 200) << book.body.substr(0, 300);
    EXPECT_EQ(book.content_type, "application/pdf");
    // Searching backwards from position 0 finds the mark at the very start or not at all, so this
    // asks whether the body begins with it.
    EXPECT_EQ(book.body.rfind("%PDF-", 0), 0U);
    EXPECT_EQ(file("L.dat"), main_with_parts + yard); // printed from memory, the file untouched
    // The HTML book is of the records as they stand too.
    EXPECT_NE(get("/book").body.find("DEPOT"), std::string::npos);
}
#endif
