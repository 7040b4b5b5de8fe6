#include "Game/Actors/Sounds.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

#include "Game/Startup/DataFile.h"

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
            std::fflush(stderr);
            int saved = dup(STDERR_FILENO);
            int null = open("/dev/null", O_WRONLY);
            if (saved >= 0 && null >= 0)
                dup2(null, STDERR_FILENO);
            ALCdevice* device = alcOpenDevice(nullptr);
            if (device)
                alcCloseDevice(device);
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
        float effectsGain = 1.0f;
    }

    void SetEffectsVolume(int volume) { effectsGain = static_cast<float>(volume) / 100.0f; }

    bool SoundDeviceAvailable()
    {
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
            music->setLoop(true);
            music->stop();
            music->play();
        }
    }

    void SoundEffect::Attach(const std::unique_ptr<sf::SoundBuffer>& buffer, float volume)
    {
        if (!buffer)
            return;
        sound = std::make_unique<sf::Sound>(*buffer);
        this->volume = volume;
    }

    void SoundEffect::Replay()
    {
        if (!sound)
            return;
        sound->stop();
        sound->setVolume(volume * effectsGain);
        sound->play();
    }
}
