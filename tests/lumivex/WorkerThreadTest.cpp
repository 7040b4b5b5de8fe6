// The aggregate's second thread: jobs run beside the caller, and a job's
// failure reaches the caller's Wait without ending the thread.

#include "Lumivex/Aggregates/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// What a job writes belongs to its caller's scope: leaving it by an exception
// still waits for the job, and the caller's failure is the one that goes on.
TEST(WorkerThread, WaitOnExitWaitsForTheJobWhenTheCallerFails)
{
    WorkerThread worker;
    std::atomic<bool> finished{false};
    try
    {
        worker.Start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished = true;
            throw std::length_error("the job's failure");
        });
        WorkerThread::WaitOnExit jobDone(worker);
        throw std::invalid_argument("the caller's failure");
    }
    catch (const std::invalid_argument&)
    {
        EXPECT_TRUE(finished);
    }
    worker.Start([] {}); // the job was waited for
    WorkerThread::WaitOnExit jobDone(worker);
    EXPECT_NO_THROW(jobDone.Wait());
}
