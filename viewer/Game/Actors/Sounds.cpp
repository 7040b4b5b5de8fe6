/*
 * Plays the effects and the music through SFML, after a single device check whose answer is kept
 * for the whole process. SoundBank::Load fills the buffers, Attach builds voices that refer to
 * them without copying, and Replay and PlayAt take a voice, place it and start it. The bank must
 * therefore keep its buffers for as long as the effects are to be heard. Without a device the
 * buffers stay null, no voices are made and the play calls return at once.
 */
#include "Game/Actors/Sounds.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

#include "Game/Startup/DataFile.h"

#include <SFML/Audio/Listener.hpp>

#include <AL/alc.h>
#include <fcntl.h>

namespace Game
{
    namespace
    {
        // The audio back ends print their own complaints on failure; the one
        // line the game prints says it better.
        bool ProbeQuietly()
        {
            // Pushes out pending text first, which would otherwise end up in the null device.
            std::fflush(stderr);
            int saved = dup(STDERR_FILENO);
#ifdef _WIN32
            int null = open("NUL", O_WRONLY);
#else
            int null = open("/dev/null", O_WRONLY);
#endif
            // Redirects the descriptor itself, which also catches output from libraries. If either
            // descriptor is unavailable the probe still runs, only not quietly.
            if (saved >= 0 && null >= 0)
                dup2(null, STDERR_FILENO);
            ALCdevice* device = alcOpenDevice(nullptr);
            if (device)
                alcCloseDevice(device);
            // Same condition as the redirection, so stderr is restored exactly when it was
            // replaced.
            if (saved >= 0 && null >= 0)
                dup2(saved, STDERR_FILENO);
            if (null >= 0)
                close(null);
            if (saved >= 0)
                close(saved);
            return device != nullptr;
        }
    }

    namespace
    {
        // The effects' share of the mix: at their own volumes several
        // overlapping ones (a throw, a hit, a death, the gun) summed past full
        // scale and clipped, and the music sat 19 dB under them.
        constexpr float MixHeadroom = 0.28f;
        float effectsGain = MixHeadroom;
    }

    // Volume 50 gives a gain of 0.14. The gain is read when a sound starts, so voices already
    // playing keep their loudness.
    void SetEffectsVolume(int volume) { effectsGain = MixHeadroom * static_cast<float>(volume) / 100.0f; }

    bool SoundDeviceAvailable()
    {
        // The static initializer runs once, so the message appears once and a device connected
        // later goes unnoticed.
        static const bool available = [] {
            bool found = ProbeQuietly();
            if (!found)
                std::cout << "No sound device: playing without sound." << std::endl;
            return found;
        }();
        return available;
    }

    void SoundBank::SetMusicVolume(int volume)
    {
        if (music)
            music->setVolume(static_cast<float>(volume));
    }

    void SoundBank::Load(int musicVolume)
    {
        if (!SoundDeviceAvailable())
            return;
        auto load = [](std::unique_ptr<sf::SoundBuffer>& buffer, const char* path) {
            // Created before the file check: a missing file leaves an empty buffer rather than a
            // null one, and Attach still builds its voices.
            buffer = std::make_unique<sf::SoundBuffer>();
            if (UsableDataFile(path, "sound", "playing without it"))
                buffer->loadFromFile(path);
        };
        load(demonDies, "Data/Sound/demondies.wav");
        load(demonFire, "Data/Sound/demonfire.wav");
        load(demonHit, "Data/Sound/demonhit.wav");
        load(playerFire, "Data/Sound/playerfire.wav");
        load(playerHit, "Data/Sound/playerhit.wav");
        music = std::make_unique<sf::Music>();
        if (UsableDataFile("Data/Sound/music.ogg", "music", "playing without it") &&
            music->openFromFile("Data/Sound/music.ogg"))
        {
            music->setVolume(static_cast<float>(musicVolume));
            // Heard the same wherever the player stands and looks.
            music->setRelativeToListener(true);
            music->setPosition(0.0f, 0.0f, 0.0f);
            music->setLoop(true);
            music->stop();
            music->play();
        }
    }

    void PlaceListener(const Engine::Vector4& eye, const Engine::Vector4& forward)
    {
        if (!SoundDeviceAvailable())
            return;
        sf::Listener::setPosition(eye.x, eye.y, eye.z);
        sf::Listener::setDirection(forward.x, forward.y, forward.z);
        sf::Listener::setUpVector(0.0f, 1.0f, 0.0f);
    }

    void SoundEffect::Attach(const std::unique_ptr<sf::SoundBuffer>& buffer, float volume)
    {
        if (!buffer)
            return;
        this->volume = volume;
        for (auto& voice : voices)
        {
            voice = std::make_unique<sf::Sound>(*buffer);
            voice->setMinDistance(FullVolumeDistance);
            // With these settings a sound 600 units away plays at 300 / (300 + (600 - 300) / 3) =
            // 0.75 of its volume.
            voice->setAttenuation(Rolloff);
        }
    }

    sf::Sound* SoundEffect::TakeVoice()
    {
        // Attach fills all the voices together, so testing the first covers the rest.
        if (!voices[0])
            return nullptr;
        for (int i = 0; i < Voices; ++i)
        {
            // Searches in a ring from next: with next = 1, voice 1 playing and voice 2 free, voice
            // 2 is taken and next becomes 0.
            sf::Sound* voice = voices[(next + i) % Voices].get();
            if (voice->getStatus() != sf::Sound::Playing)
            {
                next = (next + i + 1) % Voices;
                return voice;
            }
        }
        sf::Sound* oldest = voices[next].get();
        next = (next + 1) % Voices;
        oldest->stop();
        return oldest;
    }

    void SoundEffect::Replay()
    {
        sf::Sound* voice = TakeVoice();
        if (!voice)
            return;
        // Voices are shared with PlayAt, so mode and position are set again for each play;
        // otherwise a leftover world position would apply.
        voice->setRelativeToListener(true);
        voice->setPosition(0.0f, 0.0f, 0.0f);
        voice->setVolume(volume * effectsGain);
        voice->play();
    }

    void SoundEffect::PlayAt(const Engine::Vector4& position)
    {
        sf::Sound* voice = TakeVoice();
        if (!voice)
            return;
        voice->setRelativeToListener(false);
        // Fixed when the sound starts: it does not follow an actor that moves on.
        voice->setPosition(position.x, position.y, position.z);
        voice->setVolume(volume * effectsGain);
        voice->play();
    }
}
