/*
 * Gathers phase times and step counts over a period and formats them as one line of averages per
 * frame. Timers add nanoseconds to the sums as the frame runs, EndFrame closes the frame, and once
 * it returns true the caller asks for Report, which also clears the period. Without that call the
 * period simply goes on growing.
 */
#include "Game/Loop/FrameProfile.h"

#include <algorithm>
#include <cstdio>

#include "Game/Loop/FixedStep.h"

namespace Game
{
    bool FrameProfile::EndFrame(double periodSeconds)
    {
        ++frames;
        ++totalFrames;
        // The peak is taken per frame, so the frame's own step count must be compared before it is
        // cleared for the next one.
        if (frameSteps > maxFrameSteps)
            maxFrameSteps = frameSteps;
        frameSteps = 0;
        return std::chrono::duration<double>(Clock::now() - periodStart).count() >= periodSeconds;
    }

    std::string FrameProfile::Report()
    {
        // Names are matched to phases by position, so they must keep the order of Phase; the
        // assertion below checks only their number.
        static const char* const names[] = {"input",   "refresh", "trace",    "read-back+upload", "overlay",
                                            "display", "gather",  "skinning", "SetData",          "simulation",
                                            "lights"};
        static_assert(sizeof(names) / sizeof(names[0]) == static_cast<size_t>(Phase::Count), "a name per phase");
        double seconds = std::chrono::duration<double>(Clock::now() - periodStart).count();
        // For example, 600000000 ns over 300 frames comes to 2 ms per frame.
        double perFrame = frames > 0 ? 1e-6 / static_cast<double>(frames) : 0.0; // ns sum -> ms per frame
        char line[512];
        int length = std::snprintf(line, sizeof(line),
                                   "Profile: %.1f frames/s over %lld frames, %.2f simulated s per s, at most %lld "
                                   "steps a frame, trace %ux%u | ms per frame:",
                                   seconds > 0.0 ? static_cast<double>(frames) / seconds : 0.0,
                                   static_cast<long long>(frames),
                                   seconds > 0.0 ? static_cast<double>(steps) * StepSeconds / seconds : 0.0,
                                   static_cast<long long>(maxFrameSteps), traceWidth, traceHeight);
        std::string report(line, static_cast<size_t>(length));
        double accounted = 0.0;
        for (size_t i = 0; i < sums.size(); ++i)
        {
            double ms = static_cast<double>(sums[i]) * perFrame;
            accounted += ms;
            std::snprintf(line, sizeof(line), " %s %.2f,", names[i], ms);
            report += line;
            // Both sample traces are needed for a share. With 8 ms lit and 6 ms unlit the share is
            // 0.25, so a trace average of 10 ms reports 2.50 as lighting. An unlit trace that took
            // longer counts as a share of zero.
            if (static_cast<Phase>(i) == Phase::Trace && litTrace > 0 && unlitTrace > 0)
            {
                // The share of one lit trace that its lights took, applied to the period's traces
                const double share = std::max(0.0, 1.0 - static_cast<double>(unlitTrace) / static_cast<double>(litTrace));
                std::snprintf(line, sizeof(line), " (of which lighting %.2f),", ms * share);
                // Drops the comma after the trace figure so that the bracket follows it directly.
                report.pop_back();
                report += line;
            }
        }
        double frameMs = frames > 0 ? seconds * 1000.0 / static_cast<double>(frames) : 0.0;
        // Time that no phase claimed, held at zero when the phases add up to more than the frame.
        std::snprintf(line, sizeof(line), " other %.2f", frameMs > accounted ? frameMs - accounted : 0.0);
        report += line;

        // The total frame count and the trace size outlive the period.
        sums.fill(0);
        litTrace = unlitTrace = 0;
        frames = 0;
        steps = 0;
        maxFrameSteps = 0;
        periodStart = Clock::now();
        return report;
    }
}
