// An environment variable set for a while: a test sets it and the guard
// puts it back as it was (unset, when it was not set) however the test
// ends.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>

struct variable_as {
    variable_as(std::string variable, const std::string& value) : name(std::move(variable))
    {
        const char* was = std::getenv(name.c_str());
        had = was != nullptr;
        before = had ? was : "";
        set(name, value);
    }
    ~variable_as()
    {
        if (had) {
            set(name, before);
        } else {
            unset(name);
        }
    }
    variable_as(const variable_as&) = delete;
    variable_as& operator=(const variable_as&) = delete;

    static void set(const std::string& name, const std::string& value)
    {
#if defined(_WIN32)
        _putenv_s(name.c_str(), value.c_str());
#else
        setenv(name.c_str(), value.c_str(), 1);
#endif
    }
    static void unset(const std::string& name)
    {
#if defined(_WIN32)
        _putenv_s(name.c_str(), "");
#else
        unsetenv(name.c_str());
#endif
    }

    std::string name;
    bool had = false;
    std::string before;
};
