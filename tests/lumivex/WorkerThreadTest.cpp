// The aggregate's second thread: jobs run beside the caller, and a job's
// failure reaches the caller's Wait without ending the thread.

#include "Lumivex/Aggregates/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using LumivexCore::WorkerThread;

TEST(WorkerThread, RunsJobsBesideTheCallerAndHandsOnTheirFailures)
{
    WorkerThread worker;
    for (int round = 0; round < 3; ++round)
    {
        // The job ends only once the caller has seen it start: it runs on
        // another thread while the caller goes on.
        std::atomic<bool> started{false}, released{false};
        std::thread::id jobThread;
        worker.Start([&] {
            jobThread = std::this_thread::get_id();
            started = true;
            while (!released)
                std::this_thread::yield();
        });
        while (!started)
            std::this_thread::yield();
        released = true;
        worker.Wait();
        EXPECT_NE(jobThread, std::this_thread::get_id());

        worker.Start([] { throw std::length_error("refused in round"); });
        EXPECT_THROW(worker.Wait(), std::length_error);
        worker.Wait(); // a failure is handed on once
    }
}

TEST(WorkerThread, StartingBeforeTheLastJobWasWaitedForIsRefused)
{
    WorkerThread worker;
    std::atomic<bool> released{false};
    worker.Start([&] {
        while (!released)
            std::this_thread::yield();
    });
    EXPECT_THROW(worker.Start([] {}), std::logic_error);
    released = true;
    worker.Wait();
}
