#include "book/book_pdf.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/process.h"
#include "text/convert.h"
#if !defined(_WIN32)
#include <unistd.h>
#endif

// A folder no other run shares, made only for this one, or "" with `*why`.
static std::filesystem::path new_private_folder(std::string* why)
{
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    // create_directory returns false without an error when the name is already taken, so only that
    // case goes round again with a new number; a real error ends the loop at once.
    for (int attempt = 0; attempt < 16 && !error; ++attempt) {
        std::filesystem::path folder = base / ("railblocks-book-" + std::to_string(process_random()));
        if (std::filesystem::create_directory(folder, error)) {
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            return error ? std::filesystem::path{} : folder;
        }
    }
    *why = "no temporary folder could be made" + (error ? ": " + error.message() : std::string());
    return {};
}

// The last line of the browser's message that says what went wrong.
static std::string last_message(const std::filesystem::path& errors)
{
    std::FILE* in = std::fopen(errors.string().c_str(), "rb");
    if (in == nullptr) {
        return "";
    }
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    // Reading stops once a mebibyte is held, which bounds the memory a very long log can take; the
    // line picked below is then the last one within that part.
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0 && text.size() < (1U << 20)) {
        text.append(buffer, got);
    }
    std::fclose(in);
    std::string last;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(start, end - start);
        // Blank lines are passed over, a lone carriage return among them, so that an empty line at
        // the end doesn't replace the message.
        if (line.find_first_not_of(" \t\r") != std::string::npos) {
            last = line;
        }
        start = end + 1;
    }
    return shown(last.substr(0, 300).c_str());
}

// The file:// address of `file`, every byte but the unreserved ones and
// '/' percent-encoded, so that a temporary folder with blanks or '#' in
// its name is still the file meant.
static std::string file_address(const std::filesystem::path& file)
{
    std::string path = std::filesystem::absolute(file).generic_string();
    // A path that begins with '/' brings the third slash of the address itself; one that begins
    // with a drive letter needs it added.
    std::string address = path.rfind('/', 0) == 0 ? "file://" : "file:///";
    for (char c : path) {
        // Unsigned, because isalnum is undefined for a negative char and a byte above 127 would
        // print as more than two hex digits.
        auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~' || c == ':') {
            address += c;
            continue;
        }
        char escape[4];
        // A blank, byte 0x20, becomes %20 and '%' itself becomes %25; the sign, two digits and the
        // ending NUL fill the four bytes exactly.
        std::snprintf(escape, sizeof escape, "%%%02X", byte);
        address += escape;
    }
    return address;
}

bool copy_stream(std::FILE* from, std::FILE* to)
{
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, from)) > 0) {
        if (std::fwrite(buffer, 1, got, to) != got) {
            return false;
        }
    }
    return std::ferror(from) == 0;
}

// Copies the file `from` into `out`; false when a read or write failed.
static bool copy_into(const std::filesystem::path& from, std::FILE* out)
{
    std::FILE* in = std::fopen(from.string().c_str(), "rb");
    if (in == nullptr) {
        return false;
    }
    bool copied = copy_stream(in, out);
    std::fclose(in);
    return copied;
}

using page_map = std::map<std::string, int>;

// Writes the page the HTML at `html` gives into the new file `html`.
static std::string write_page(const std::filesystem::path& html,
                              const std::function<bool(std::FILE*, const page_map*)>& write,
                              const page_map* pages)
{
    std::FILE* page = std::fopen(html.string().c_str(), "wbx");
    if (page == nullptr) {
        return std::string("the book could not be written for the browser: ") + std::strerror(errno);
    }
    bool written = write(page, pages);
    written = std::fclose(page) == 0 && written;
    if (!written) {
        return "the book could not be written for the browser: " + std::string(std::strerror(errno));
    }
    return "";
}

// Prints the page `html` into `pdf` with the browser `chromium`.
static std::string print_page(const std::filesystem::path& folder, const std::string& chromium,
                              const std::filesystem::path& html, const std::filesystem::path& pdf,
                              int* ending)
{
    std::vector<std::string> arguments = {chromium,
                                          "--headless",
                                          "--disable-gpu",
                                          "--no-first-run",
                                          "--no-default-browser-check",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "--disable-extensions",
                                          "--proxy-server=127.0.0.1:9",
                                          "--host-resolver-rules=MAP * ~NOTFOUND",
                                          "--user-data-dir=" + (folder / "profile").string(),
                                          "--no-pdf-header-footer",
                                          "--generate-pdf-document-outline",
                                          "--print-to-pdf=" + pdf.string()};
#if !defined(_WIN32)
    if (geteuid() == 0) {
        arguments.emplace_back("--no-sandbox"); // the browser refuses to run as root with its sandbox
    }
#endif
    arguments.push_back(file_address(html));
    // The browser's home, settings, caches and temporaries in the private
    // folder too, so that it leaves nothing in the user's home or elsewhere.
    // Its temporaries hold a socket, whose name the system keeps within 107
    // bytes: where the folder's would be longer, they stay where they were.
    std::vector<std::string> settings;
    auto give = [&](const char* variable, const char* place) {
        std::error_code made;
        std::filesystem::create_directory(folder / place, made);
        settings.push_back(std::string(variable) + "=" + (folder / place).string());
    };
    give("HOME", "h");
    give("XDG_CONFIG_HOME", "c");
    give("XDG_CACHE_HOME", "k");
    constexpr std::size_t socket_name_room = 107 - sizeof "/.org.chromium.Chromium.XXXXXX/SingletonSocket";
    if ((folder / "t").string().size() <= socket_name_room) {
        give("TMPDIR", "t");
    }
    std::filesystem::path errors = folder / (pdf.stem().string() + "-browser.log");
    int status = process_run(arguments, errors.string(), settings, ending);
    if (*ending != 0) {
        return "the print was ended by a signal";
    }
    if (status < 0) {
        return chromium + " could not be started: " + std::strerror(errno);
    }
    std::error_code error;
    if (status != 0 || std::filesystem::file_size(pdf, error) == 0 || error) {
        std::string message = last_message(errors);
        return chromium + " could not print the book" +
               (status != 0 ? " (exit status " + std::to_string(status) + ")" : std::string()) +
               (message.empty() ? "" : ": " + message);
    }
    return "";
}

// The page each named destination of `pdf` is on, as poppler's pdfinfo
// lists them ("   2 [ XYZ 0 779 null ] \"block-1\""); empty where pdfinfo
// is missing or says nothing.
static page_map pages_of(const std::filesystem::path& folder, const std::filesystem::path& pdf, int* ending)
{
    page_map pages;
    if (!process_on_path("pdfinfo")) {
        return pages;
    }
    std::filesystem::path listed = folder / "dests.txt";
    std::filesystem::path errors = folder / "pdfinfo.log";
    if (process_run({"pdfinfo", "-dests", pdf.string()}, errors.string(), {}, ending, listed.string()) != 0) {
        return pages;
    }
    std::ifstream lines(listed);
    for (std::string line; std::getline(lines, line);) {
        std::size_t open = line.find('"');
        std::size_t close = line.rfind('"');
        int page = std::atoi(line.c_str());
        if (page > 0 && open != std::string::npos && close > open) {
            pages[line.substr(open + 1, close - open - 1)] = page;
        }
    }
    return pages;
}

static std::string print_in(const std::filesystem::path& folder, const std::string& chromium,
                            const std::function<bool(std::FILE*, const page_map*)>& write, std::FILE* out,
                            int* ending)
{
    std::filesystem::path pdf = folder / "book.pdf";
    std::string why = write_page(folder / "book.html", write, nullptr);
    why = why.empty() ? print_page(folder, chromium, folder / "book.html", pdf, ending) : why;
    if (!why.empty()) {
        return why;
    }
    // The same book again with the pages the first print laid its sections on.
    page_map pages = pages_of(folder, pdf, ending);
    if (*ending != 0) {
        return "the print was ended by a signal";
    }
    if (!pages.empty()) {
        pdf = folder / "numbered.pdf";
        why = write_page(folder / "numbered.html", write, &pages);
        why = why.empty() ? print_page(folder, chromium, folder / "numbered.html", pdf, ending) : why;
        if (!why.empty()) {
            return why;
        }
    }
    if (!copy_into(pdf, out)) {
        return std::string("the PDF could not be copied: ") + std::strerror(errno);
    }
    return "";
}

std::string print_to_pdf(const std::string& chromium,
                         const std::function<bool(std::FILE*, const page_map*)>& write, std::FILE* out,
                         int* ending)
{
    *ending = 0;
    std::string why;
    std::filesystem::path folder = new_private_folder(&why);
    if (folder.empty()) {
        return why;
    }
    why = print_in(folder, chromium, write, out, ending);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return why;
}
