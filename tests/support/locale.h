// A locale whose decimal separator is a comma, as users in Germany have
// it, made for the test run: no test depends on what the machine has.
#pragma once

#include <map>
#include <string>

// The name of the comma locale.
inline constexpr const char* COMMA_LOCALE = "de_DE.UTF-8";

// The folder that holds the comma locale, for LOCPATH: built once a run
// with `localedef -i de_DE -f UTF-8` and removed when the run ends.  Empty
// when it cannot be built (Debian's `locales` missing).
std::string comma_locale_folder();

// The variables that put a program in the comma locale: LOCPATH, LANG and
// LC_ALL.  Empty when the locale cannot be built.
std::map<std::string, std::string> comma_locale_environment();

// The same as a prefix of a shell command ("env LOCPATH=... LANG=...
// LC_ALL=... "), or "" when the locale cannot be built.
std::string comma_locale_prefix();

// Skips the calling test, with the reason, when the comma locale cannot be
// built.
#define SKIP_WITHOUT_COMMA_LOCALE()                                                                          \
    do {                                                                                                     \
        if (comma_locale_folder().empty()) {                                                                 \
            GTEST_SKIP() << "the de_DE locale cannot be built here (Debian's locales package is missing)";   \
        }                                                                                                    \
    } while (false)
