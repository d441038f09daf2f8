/*
 * Copies the old entries that no setting replaces, then appends the settings, so a replaced name
 * moves to the end of the list.
 */
#include "platform/process.h"

#include <cstring>

// The name of a setting "NAME=value", its '=' included.
static std::string name_of(const std::string& setting)
{
    return setting.substr(0, setting.find('=') + 1);
}

std::vector<std::string> process_environment_with(char** environment,
                                                  const std::vector<std::string>& settings)
{
    std::vector<std::string> merged;
    for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        bool replaced = false;
        for (const std::string& setting : settings) {
            // The '=' compared with the name keeps a setting "PATH=x" from replacing an entry such
            // as "PATHEXT=y".
            replaced =
                replaced || std::strncmp(*entry, name_of(setting).c_str(), name_of(setting).size()) == 0;
        }
        if (!replaced) {
            merged.emplace_back(*entry);
        }
    }
    merged.insert(merged.end(), settings.begin(), settings.end());
    return merged;
}
