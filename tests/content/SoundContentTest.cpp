// The sounds decode through the game's audio library (its decoders, without an audio device):
// five short, distinct, unclipped effects and a music loop of 30 to 90 seconds whose end runs
// into its start without a click.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <SFML/Audio/InputSoundFile.hpp>

namespace
{
    struct Decoded
    {
        std::vector<sf::Int16> samples; // interleaved
        unsigned channels = 0, rate = 0;
        // The sample count covers all channels: 88200 samples in 2 channels at 44100 Hz last 1
        // second. An empty object gives 0 instead of dividing by zero.
        float Seconds() const { return channels && rate ? float(samples.size()) / channels / rate : 0.0f; }
    };

    bool Decode(const std::string& path, Decoded& out)
    {
        sf::InputSoundFile file;
        if (!file.openFromFile(path))
            return false;
        out.channels = file.getChannelCount();
        out.rate = file.getSampleRate();
        out.samples.resize(file.getSampleCount());
        // Cuts the buffer to what was really read, so that a short read leaves no zeros at the end
        // to distort the level and the last sample.
        out.samples.resize(file.read(out.samples.data(), out.samples.size()));
        // A file that opens but yields no samples counts as a failure, so after a true result
        // callers may use back() and index the first frame.
        return !out.samples.empty();
    }

    struct Level
    {
        int peak = 0;
        double rms = 0.0;
    };

    Level Measure(const Decoded& sound)
    {
        Level level;
        double sum = 0.0;
        for (sf::Int16 s : sound.samples)
        {
            // Taken as an int, because the magnitude of -32768 does not fit in 16 bits.
            level.peak = std::max(level.peak, std::abs(static_cast<int>(s)));
            // Summed as doubles: a full-scale square is 2^30, so two of them would already
            // overflow an int.
            sum += static_cast<double>(s) * s;
        }
        level.rms = sound.samples.empty() ? 0.0 : std::sqrt(sum / sound.samples.size());
        return level;
    }

    class SoundEffect : public testing::TestWithParam<const char*>
    {
    };
}

TEST_P(SoundEffect, IsShortAudibleAndUnclipped)
{
    Decoded sound;
    ASSERT_TRUE(Decode(std::string("Data/Sound/") + GetParam() + ".wav", sound));
    const float seconds = sound.Seconds();
    EXPECT_GT(seconds, 0.1f);
    EXPECT_LT(seconds, 1.0f);
    const Level level = Measure(sound);
    // Full scale is 32767, so this keeps a margin of 767 below it.
    EXPECT_LT(level.peak, 32000) << "clips";
    EXPECT_GT(level.peak, 16000) << "too quiet next to the others";
    EXPECT_GT(level.rms, 1500.0);
    // It fades out rather than stopping on a click.
    EXPECT_LT(std::abs(static_cast<int>(sound.samples.back())), 200);
}

INSTANTIATE_TEST_SUITE_P(Effects, SoundEffect,
                         testing::Values("demondies", "demonfire", "demonhit", "playerfire", "playerhit"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(SoundContent, EffectsAreDistinct)
{
    // Sample count and peak together identify a sound. Two effects may share one of these, but a
    // pair already in the set makes insert report false.
    std::set<std::pair<size_t, int>> seen;
    for (const char* name : {"demondies", "demonfire", "demonhit", "playerfire", "playerhit"})
    {
        Decoded sound;
        ASSERT_TRUE(Decode(std::string("Data/Sound/") + name + ".wav", sound));
        EXPECT_TRUE(seen.insert({sound.samples.size(), Measure(sound).peak}).second) << name << " repeats another";
    }
}

TEST(SoundContent, MusicLoopsWithoutAClick)
{
    Decoded music;
    ASSERT_TRUE(Decode("Data/Sound/music.ogg", music));
    const float seconds = music.Seconds();
    EXPECT_GE(seconds, 30.0f);
    EXPECT_LE(seconds, 90.0f);
    const Level level = Measure(music);
    EXPECT_LT(level.peak, 32000) << "clips";
    EXPECT_GT(level.rms, 2000.0) << "too quiet to hear at volume 35";
    // Across the loop point the wave moves no more than it does elsewhere.
    const std::vector<sf::Int16>& samples = music.samples;
    const size_t n = samples.size();
    const unsigned channels = music.channels;
    int largestStep = 0;
    // Starts one frame in and looks back by the channel count, so each sample is compared with the
    // previous one of its own channel.
    for (size_t i = channels; i < n; ++i)
        largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - channels]));
    // Compares the first frame with the last, channel by channel: with 2 channels and n = 10,
    // samples 0 and 1 against 8 and 9. A largest step of 4000 allows a jump of 2064; the added 64
    // keeps the limit above zero for very smooth music.
    for (unsigned c = 0; c < channels; ++c)
        EXPECT_LE(std::abs(samples[c] - samples[n - channels + c]), largestStep / 2 + 64) << "channel " << c;
}
