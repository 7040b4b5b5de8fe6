/*
 * Builds each line in a shared buffer, copies it to the matching outputs, then empties the buffer.
 */
#include "Engine/Log/Log.h"

namespace Engine
{
    namespace
    {
        std::time_t SystemClock() { return std::time(nullptr); }
    }

    Log::Log() : clock(&SystemClock) {}

    // The stream must be valid even under mask 0, since Write flushes every output.
    void Log::AddOutput(int mask, std::ostream* stream) { outputs.push_back({mask, stream}); }

    void Log::Write(const std::string& tag, const std::string& message)
    {
        std::time_t now = clock();
        std::tm local{};
#ifdef _WIN32
        localtime_s(&local, &now);
#else
        localtime_r(&now, &local);
#endif
        char timeText[80];
        std::strftime(timeText, sizeof(timeText), "%d-%m-%Y %I:%M:%S", &local);

        buffer << tag << "  " << timeText << " " << message << "\n";
        buffer.flush();

        const std::string line = buffer.str();
        for (const Output& output : outputs)
            if (output.mask & level)
                *output.stream << line;

        // Drops the text, which clear() alone would keep and the next call would resend.
        buffer.str(std::string());
        buffer.clear();

        for (const Output& output : outputs)
            output.stream->flush();
    }
}
