/*
 * Runs one edit session behind a web server from start to signal. The address and the random keys
 * are settled first, then the data file is opened, and serve_web blocks until it fails or a signal
 * ends it. Its result steers the rest: a negative value is reported as a failure, while a signal
 * number decides whether unsaved changes are asked about or kept. The session is closed before the
 * process ends by that signal.
 */
#include "commands/serve_command.h"

#include <cstdio>
#include <unistd.h>

#include "dialogue/prompt.h"
#include "platform/console.h"
#include "platform/process.h"
#include "recovery/recovery.h"
#include "services/common.h"
#include "session/session.h"
#include "text/convert.h"
#include "web/web_server.h"

// An address anyone can reach on every interface names none the Host
// header could be checked against.
static bool names_one_address(const std::string& address)
{
    return address != "0.0.0.0" && address != "::" && address != "[::]";
}

static bool is_loopback_address(const std::string& address)
{
    return address.rfind("127.", 0) == 0 || address == "::1";
}

// Keeps the unsaved changes for the next run, or says why it could not.
static void keep_unsaved(edit_session* session)
{
    if (!session_keep_unsaved(session)) {
        tell(recovery_failure_text(&session->recovery, &session->recovery_failure));
        return;
    }
    tell("the unsaved changes are kept in " + shown(session->recovery.name) +
         " for the next serve or edit of " + shown(session->path.c_str()));
}

// What becomes of unsaved changes when the server ends by `caught`.
static void end_with_changes(edit_session* session, int caught)
{
    // Only Ctrl-C at a terminal leaves someone to answer; SIGTERM, SIGHUP or redirected input goes
    // straight to keeping the changes.
    bool asked = caught == SIGINT && isatty(STDIN_FILENO) != 0;
    std::string question = "\nSave the changes to " + shown(session->path.c_str()) + "? (y/n) ";
    // A declined question and a failed save both fall through to keep_unsaved, so neither drops
    // the changes.
    if (asked && read_choice(question.c_str(), 'Y', 'N') == 1) {
        bool saved = session_save(session);
        tell(session->message);
        if (saved) {
            return;
        }
    }
    keep_unsaved(session);
}

int serve_command(const char* path, const serve_options& options)
{
    if (!names_one_address(options.address)) {
        tell("serve: --listen needs one address of this machine, the one the browser reaches it by "
             "(every address at once names none the server could check requests against)");
        return 2;
    }
    // Drawn before the file is opened, so a failure here can return with no session to close.
    std::string key = new_web_key();
    std::string once = options.open ? new_web_key() : "";
    if (key.empty() || (options.open && once.empty())) {
        tell("serve cannot start: the system gave no random key to guard the server with");
        return 2;
    }
    edit_session session{};
    open_outcome outcome{};
    if (!session_open(&session, path, {}, &outcome)) {
        tell(describe_open(path, &outcome));
        return 2;
    }
    web_state state = web_state_of(&session, {});
    if (!state.offered_recovery.empty()) {
        tell("an earlier run left unsaved changes of " + shown(session.path.c_str()) +
             "; the page offers to take them");
    }
    web_server_options server;
    server.address = options.address;
    server.port = options.port;
    std::string failure;
    int caught = serve_web(
        &state, server,
        [&](const std::string& host, unsigned short port) {
            // The guard is made here because only now is the port known: with options.port 0, the
            // number passed in is the one really bound.
            state.guard = make_web_guard(key, options.address, port);
            state.guard.once = once;
            std::string base = "http://" + host + ":" + std::to_string(port) + "/";
            std::printf("serving %s at %s?key=%s\n", shown(session.path.c_str()).c_str(), base.c_str(),
                        key.c_str());
            // Output to a pipe or file is buffered in full, so without the flush a reader would
            // wait for the address while the server runs.
            std::fflush(stdout);
            if (options.open && !process_open_url(base + "?once=" + once)) {
                tell("serve: no browser could be started; open the address above");
            }
            if (!is_loopback_address(options.address)) {
                tell("anyone who can reach " + host + ":" + std::to_string(port) +
                     " and has the address with its key can edit " + shown(session.path.c_str()));
            }
        },
        &failure);
    if (caught < 0) {
        tell("serve: " + failure);
    } else if (session.modified) {
        end_with_changes(&session, caught);
    }
    if (!session.modified) {
        remove_made_file(&session.file); // a name typed wrong leaves no file behind
    }
    session_close(&session);
    // A failed server was reported above and has no signal to end by, so it exits with status 2.
    if (caught <= 0) {
        return 2;
    }
    console_end_by(caught);
    return 0;
}
