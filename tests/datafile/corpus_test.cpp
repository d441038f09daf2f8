// Replays the fuzz corpus through the fuzz target's own checks, so every
// test run holds the files the fuzzer was seeded with.
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>

#include "support/memory_file.h"
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(FuzzCorpus, EverySeedLoadsAndSurvivesTheRoundTrip)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(RAILBLOCKS_SOURCE_DIR "/fuzz/corpus")) {
        std::string data = read_whole_file(entry.path());
        // The target aborts on a finding, which fails this test.
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 0)
            << entry.path();
        ++files;
    }
    EXPECT_GE(files, 5);
}
