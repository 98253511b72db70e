// The writers' worker: jobs run in the order handed in, each with its own
// copy of the data, a failure is remembered while the later jobs still run,
// and Drain returns only when all are done.

#include "media/writers/WriterPipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace vistrel {
namespace {

    TEST(WriterPipeline, JobsRunInOrderOnTheirOwnCopies)
    {
        std::vector<int> seen;
        WriterPipeline pipeline(2);
        for (int i = 0; i < 50; ++i) {
            std::vector<uint8_t> data = pipeline.TakeBuffer(1000);
            std::fill(data.begin(), data.end(), uint8_t(i));
            pipeline.Submit(
                [&seen, i](std::vector<uint8_t>& copy) {
                    // Every byte still the job's own value: no later hand-over
                    // wrote into a buffer in use.
                    for (uint8_t b : copy)
                        if (b != uint8_t(i))
                            return false;
                    seen.push_back(i);
                    return true;
                },
                std::move(data));
        }
        pipeline.Drain();
        ASSERT_EQ(seen.size(), 50u);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(seen[size_t(i)], i);
        EXPECT_FALSE(pipeline.Failed());
    }

    TEST(WriterPipeline, AFailureIsKeptAndLaterJobsStillRun)
    {
        std::atomic<int> ran { 0 };
        WriterPipeline pipeline(2);
        pipeline.Submit([&](std::vector<uint8_t>&) { return ++ran, false; });
        for (int i = 0; i < 3; ++i)
            pipeline.Submit([&](std::vector<uint8_t>&) { return ++ran, true; });
        pipeline.Drain();
        EXPECT_EQ(ran.load(), 4);
        EXPECT_TRUE(pipeline.Failed());
    }

    TEST(WriterPipeline, TheEndWaitsForEveryJob)
    {
        std::atomic<int> ran { 0 };
        {
            WriterPipeline pipeline(1);
            for (int i = 0; i < 10; ++i)
                pipeline.Submit([&](std::vector<uint8_t>&) { return ++ran, true; });
        }
        EXPECT_EQ(ran.load(), 10);
    }

} // namespace
} // namespace vistrel
