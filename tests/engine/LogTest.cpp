/*
 * Pins the exact text Log::Write produces and which outputs receive it. The fixture fixes both the
 * time zone and the clock, so the time stamp is the same wherever the tests run. Each test then
 * registers streams with AddOutput, where it needs any, writes through the log and compares what
 * arrived.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

#include "Engine/Log/Log.h"

using namespace Engine;

namespace
{
    // 5 March 2021, 14:05:07 UTC: an afternoon hour to pin the 12-hour clock.
    std::time_t FixedClock()
    {
        std::tm when{};
        when.tm_year = 2021 - 1900;
        when.tm_mon = 2;
        when.tm_mday = 5;
        when.tm_hour = 14;
        when.tm_min = 5;
        when.tm_sec = 7;
        // timegm reads the fields as UTC whatever TZ says, so this value does not depend on SetUp
        // having run.
        return timegm(&when);
    }

    // Reports whether every write had been flushed before Write returned.
    class FlushCounter : public std::stringbuf
    {
    public:
        int syncs = 0;

    protected:
        // A flush of the owning ostream ends here. Returning 0 reports success; -1 would set
        // badbit on the stream.
        int sync() override
        {
            ++syncs;
            return 0;
        }
    };

    class LogTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            const char* tz = std::getenv("TZ");
            // The value is copied because setenv may invalidate the pointer from getenv. hadTz
            // keeps an unset TZ apart from an empty one, so TearDown can restore either.
            savedTz = tz ? tz : "";
            hadTz = tz != nullptr;
            setenv("TZ", "UTC0", 1);
            tzset();
            log.SetClock(&FixedClock);
        }
        void TearDown() override
        {
            if (hadTz)
                setenv("TZ", savedTz.c_str(), 1);
            else
                unsetenv("TZ");
            tzset();
        }

        Log log;
        std::string savedTz;
        bool hadTz = false;
    };
}

TEST_F(LogTest, LineIsTagTwoSpacesTwelveHourTimeSpaceMessage)
{
    std::ostringstream out;
    log.AddOutput(7, &out);
    log.Write("LoaderAssimp", "Importing file: Data/Level/level.fbx");
    log.Write("LoaderDevIL", "Error: 1290 could not open file");
    EXPECT_EQ("LoaderAssimp  05-03-2021 02:05:07 Importing file: Data/Level/level.fbx\n"
              "LoaderDevIL  05-03-2021 02:05:07 Error: 1290 could not open file\n",
              out.str());
}

TEST_F(LogTest, EmptyMessageStillWritesTagAndTime)
{
    std::ostringstream out;
    log.AddOutput(7, &out);
    log.Write("LoaderAssimp", "");
    EXPECT_EQ("LoaderAssimp  05-03-2021 02:05:07 \n", out.str());
}

TEST_F(LogTest, OutputReceivesLinesWhenItsMaskSharesABitWithTheLevel)
{
    std::ostringstream none, four, all;
    log.AddOutput(0, &none);
    // The level is 7, so mask 4 passes (4 & 7 = 4), while 0 & 7 and 8 & 7 are both 0.
    log.AddOutput(4, &four);
    log.AddOutput(8, &all); // no bit in common with 7 either
    log.Write("T", "one");
    log.Write("T", "two");
    EXPECT_EQ("", none.str());
    EXPECT_EQ("T  05-03-2021 02:05:07 one\nT  05-03-2021 02:05:07 two\n", four.str());
    EXPECT_EQ("", all.str());
    EXPECT_EQ(7, log.level);
}

TEST_F(LogTest, EveryOutputIsFlushedBeforeWriteReturns)
{
    FlushCounter buffer;
    std::ostream out(&buffer);
    log.AddOutput(1, &out);
    log.Write("T", "flushed");
    EXPECT_EQ(1, buffer.syncs);
    EXPECT_EQ("T  05-03-2021 02:05:07 flushed\n", buffer.str());
}

TEST_F(LogTest, WithoutOutputsTheLineIsDiscarded)
{
    log.Write("T", "nowhere");
    // The line is not kept for an output added later.
    EXPECT_EQ("", log.buffer.str());
}

TEST_F(LogTest, FailedStreamSilentlyDropsLines)
{
    std::ostringstream failed, good;
    // With failbit set, insertions do nothing. The good stream is registered after it, which shows
    // that one bad output does not stop the rest.
    failed.setstate(std::ios::failbit);
    log.AddOutput(7, &failed);
    log.AddOutput(7, &good);
    log.Write("T", "kept");
    EXPECT_EQ("", failed.str());
    EXPECT_EQ("T  05-03-2021 02:05:07 kept\n", good.str());
}
