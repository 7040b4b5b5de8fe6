/*
 * A background thread parks in Loop on one mutex and condition variable; Start hands it a job, and
 * Wait blocks until mRunning falls and then rethrows what the job threw. The shared state changes
 * under mMutex, while the job itself runs unlocked. A new Start needs the previous job to have
 * ended, and WaitOnExit covers scopes that are left early.
 */
#include "Lumivex/Aggregates/WorkerThread.h"

#include <stdexcept>
#include <utility>

namespace LumivexCore
{
    WorkerThread::WorkerThread() : mThread(&WorkerThread::Loop, this) {}

    WorkerThread::~WorkerThread()
    {
        {
            std::unique_lock<std::mutex> lock(mMutex);
            // Loop tests mStopping before it takes a job, so setting the flag sooner could drop a
            // job that was started but not yet picked up.
            mChanged.wait(lock, [this] { return !mRunning; });
            mStopping = true;
        }
        mChanged.notify_all();
        mThread.join();
    }

    void WorkerThread::Start(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mRunning)
                throw std::logic_error("WorkerThread::Start: the previous job has not been waited for");
            mJob = std::move(job);
            mFailure = nullptr;
            mRunning = true;
        }
        mChanged.notify_all();
    }

    void WorkerThread::Wait()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this] { return !mRunning; });
        // The exchange clears the failure, so it is thrown once and a further Wait returns
        // normally.
        if (mFailure)
            std::rethrow_exception(std::exchange(mFailure, nullptr));
    }

    WorkerThread::WaitOnExit::~WaitOnExit()
    {
        if (mWorker == nullptr)
            return;
        try
        {
            mWorker->Wait();
        }
        catch (...)
        {
            // the first failure is the one reported
        }
    }

    // The pointer is cleared before the wait, so the destructor does not wait again when this
    // rethrows.
    void WorkerThread::WaitOnExit::Wait() { std::exchange(mWorker, nullptr)->Wait(); }

    void WorkerThread::Loop()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;)
        {
            mChanged.wait(lock, [this] { return mStopping || mJob; });
            if (mStopping)
                return;
            std::function<void()> job = std::move(mJob);
            // A moved-from std::function has unspecified contents; without this the next wait
            // could take the old job for a new one.
            mJob = nullptr;
            lock.unlock();
            std::exception_ptr failure;
            try
            {
                job();
            }
            catch (...)
            {
                failure = std::current_exception();
            }
            job = nullptr; // what the job holds goes before its end is announced
            lock.lock();
            mFailure = failure;
            mRunning = false;
            mChanged.notify_all();
        }
    }
}
