// Two pieces of work at once: both are done on return, and the failure of
// either reaches the caller after both are done.
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

#include "platform/side_by_side.h"

TEST(SideBySide, BothAreDoneAndEitherFailureReachesTheCaller)
{
    std::atomic<int> done{0};
    side_by_side([&] { done += 1; }, [&] { done += 10; });
    EXPECT_EQ(done.load(), 11);
    struct failing_case {
        bool beside_fails;
        bool here_fails;
        const char* thrown;
    };
    for (const failing_case& c : {failing_case{true, false, "beside"}, failing_case{false, true, "here"},
                                  failing_case{true, true, "here"}}) {
        std::atomic<int> finished{0};
        try {
            side_by_side(
                [&] {
                    ++finished;
                    if (c.beside_fails) {
                        throw std::runtime_error("beside");
                    }
                },
                [&] {
                    ++finished;
                    if (c.here_fails) {
                        throw std::runtime_error("here");
                    }
                });
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.thrown);
        }
        EXPECT_EQ(finished.load(), 2) << c.thrown; // neither left running nor skipped
    }
}
