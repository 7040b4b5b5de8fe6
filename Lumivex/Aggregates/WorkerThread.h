#pragma once

// One background thread that runs a job at a time while its owner does
// another share of the same work. It waits for jobs instead of being started
// for each one: on this kind of machine a freshly started thread often waits on
// its parent's core until the parent blocks, which made a per-frame
// std::async run its half of the work after the caller's half, not beside it.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace LumivexCore
{
    class WorkerThread
    {
    public:
        WorkerThread();
        // Waits for a running job (its failure is dropped) and joins the thread.
        ~WorkerThread();
        WorkerThread(const WorkerThread&) = delete;
        WorkerThread& operator=(const WorkerThread&) = delete;

        // Starts job on the thread; the previous job must have been waited for.
        void Start(std::function<void()> job);
        // Blocks until the job started last has ended; rethrows what it threw.
        void Wait();

        // Waits for the job started last when it leaves scope without having
        // waited, so that what the job writes outlives it on every way out;
        // a failure of the job is then dropped, as the one already on its way
        // out is the one reported. Wait() waits and rethrows as usual.
        class WaitOnExit
        {
        public:
            explicit WaitOnExit(WorkerThread& worker) : mWorker(&worker) {}
            ~WaitOnExit();
            WaitOnExit(const WaitOnExit&) = delete;
            WaitOnExit& operator=(const WaitOnExit&) = delete;

            void Wait();

        private:
            WorkerThread* mWorker; // null once waited for
        };

    private:
        void Loop();

        std::mutex mMutex;
        std::condition_variable mChanged;
        std::function<void()> mJob;   // the job to run; empty while none is pending
        bool mRunning = false;        // a job was started and has not ended
        bool mStopping = false;
        std::exception_ptr mFailure;  // what the last job threw
        std::thread mThread;          // last: starts once the state above exists
    };
}
