#pragma once

// The loaders' log: one time-stamped line per message, written to every output
// whose mask shares a bit with the log's level. A line reads
//   tag, two spaces, "%d-%m-%Y %I:%M:%S" local time, one space, message.
// Levels are not filtered: the message text carries its own "Info: ",
// "Warning: ", "Error: " or "Debug: " prefix.

#include <ctime>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace Engine
{
    class Log
    {
    public:
        struct Output
        {
            int mask;
            std::ostream* stream; // not owned; must outlive the log
        };

        // Source of the calendar time; replaceable so that tests see a fixed clock.
        using Clock = std::time_t (*)();

        Log();

        // Appends an output. Mask 0 receives nothing; any mask sharing a bit
        // with 7 receives every line.
        void AddOutput(int mask, std::ostream* stream);

        // Writes one line to every matching output and flushes all outputs.
        void Write(const std::string& tag, const std::string& message);

        void SetClock(Clock clock) { this->clock = clock; }

        std::stringstream buffer;
        std::vector<Output> outputs;
        int level = 7;

    private:
        Clock clock;
    };
}
