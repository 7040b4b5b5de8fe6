#pragma once

// Drains a command queue when it leaves scope without having been drained, so
// that the host arrays of queued non-blocking writes outlive the writes on
// every way out; a failure of that drain is dropped, as the one already on its
// way out is the one reported. Finish() drains and throws as usual.

#include <CL/opencl.hpp>

#include <utility>

namespace LumivexCore
{
    class QueueDrain
    {
    public:
        explicit QueueDrain(cl::CommandQueue& queue) : mQueue(&queue) {}
        ~QueueDrain()
        {
            if (mQueue == nullptr)
                return;
            try
            {
                mQueue->finish();
            }
            catch (...)
            {
                // the first failure is the one reported
            }
        }
        QueueDrain(const QueueDrain&) = delete;
        QueueDrain& operator=(const QueueDrain&) = delete;

        void Finish() { std::exchange(mQueue, nullptr)->finish(); }

    private:
        cl::CommandQueue* mQueue; // null once drained
    };
}
