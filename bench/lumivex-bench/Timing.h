/*
 * Readings are fractional milliseconds counted from an object's construction, and a list of such
 * samples is reduced to its middle value.
 */
#pragma once

// Wall-clock helpers of the benchmark: a monotonic stopwatch and the median.

#include <algorithm>
#include <chrono>
#include <vector>

namespace LumivexBench
{
    class Stopwatch
    {
    public:
        double Milliseconds() const
        {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mStart).count();
        }

    private:
        std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
    };

    // Needs at least one value. {4, 1, 3, 2} sorts to 1, 2, 3, 4 and gives 2.5.
    inline double Median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    }
}
