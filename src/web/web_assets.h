// The page's own files (HTML, CSS, JavaScript), built into the program
// from src/web/page/ so that the server needs no file of the disk.
#pragma once

#include <string_view>

struct web_asset {
    const char* path;         // as the browser asks for it: "/app.js"
    const char* content_type; // "text/javascript; charset=utf-8"
    std::string_view bytes;
};

// The file of `path`, or null when there is none.  This function can't
// fail.
const web_asset* find_web_asset(std::string_view path);
