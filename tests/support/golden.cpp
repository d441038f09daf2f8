/*
 * Keeps expected outputs as whole files under the source tree and either compares a test's text
 * with them or overwrites them, as one environment variable decides.
 */
#include "support/golden.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "support/memory_file.h"

static std::filesystem::path golden_path(const std::string& name)
{
    return std::filesystem::path(RAILBLOCKS_SOURCE_DIR) / "tests" / "golden" / name;
}

bool golden_update()
{
    // Only the variable's presence counts: an empty value, or 0, also switches to writing.
    return std::getenv("RAILBLOCKS_UPDATE_GOLDEN") != nullptr;
}

std::string golden_text(const std::string& name)
{
    return read_whole_file(golden_path(name));
}

void expect_golden(const std::string& name, const std::string& actual)
{
    if (golden_update()) {
        EXPECT_TRUE(write_whole_file(golden_path(name), actual)) << name;
        return;
    }
    EXPECT_EQ(actual, golden_text(name))
        << "tests/golden/" << name
        << " differs; where the change is meant, RAILBLOCKS_UPDATE_GOLDEN=1 writes it";
}
