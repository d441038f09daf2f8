// Replays the fuzz corpus through the fuzz target's own checks, so every
// test run holds the files the fuzzer was seeded with.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(FuzzCorpus, EverySeedLoadsAndSurvivesTheRoundTrip)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(RAILBLOCKS_SOURCE_DIR "/fuzz/corpus")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::string data = bytes.str();
        // The target aborts on a finding, which fails this test.
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 0)
            << entry.path();
        ++files;
    }
    EXPECT_GE(files, 5);
}
