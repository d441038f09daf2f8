/*
 * Compiles a locale into a temporary folder on the first request and hands it out as a path, as
 * environment variables or as a shell prefix. The last two start from the cached path, so an empty
 * path becomes an empty map and an empty prefix.
 */
#include "support/locale.h"

#include <cstdlib>
#include <filesystem>

#include "support/folder.h"
#include "support/session.h"

static std::string built_folder;

static void remove_built_folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(built_folder, ignored);
}

static std::string build_comma_locale()
{
    std::filesystem::path folder = make_temporary_folder("railblocks-locale-");
    if (folder.empty()) {
        return "";
    }
    std::string command = "localedef -i de_DE -f UTF-8 " + shell_quoted((folder / COMMA_LOCALE).string()) +
                          " >/dev/null 2>&1; echo $?";
    // localedef warns and exits 1 for some definitions yet writes the locale.
    std::string status = shell_output(command);
    if (status != "0\n" && status != "1\n") {
        std::filesystem::remove_all(folder);
        return "";
    }
    // The exit status alone does not settle it, so the file itself must be there.
    if (!std::filesystem::exists(folder / COMMA_LOCALE / "LC_NUMERIC")) {
        std::filesystem::remove_all(folder);
        return "";
    }
    built_folder = folder.string();
    // Registered only once the locale is in place; the failure paths above remove the folder
    // themselves.
    std::atexit(remove_built_folder);
    return built_folder;
}

std::string comma_locale_folder()
{
    // The static runs the build once; a failed build is kept as "" and not tried again.
    static const std::string folder = build_comma_locale();
    return folder;
}

std::map<std::string, std::string> comma_locale_environment()
{
    std::string folder = comma_locale_folder();
    if (folder.empty()) {
        return {};
    }
    return {{"LOCPATH", folder}, {"LANG", COMMA_LOCALE}, {"LC_ALL", COMMA_LOCALE}};
}

std::string comma_locale_prefix()
{
    std::string prefix = "env";
    for (const auto& [name, value] : comma_locale_environment()) {
        prefix += " " + name + "=" + shell_quoted(value);
    }
    return prefix == "env" ? "" : prefix + " ";
}
