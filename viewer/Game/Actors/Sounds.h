#pragma once

// The game's sound effects and music. Without a sound device the game plays
// silently: no audio object is created at all, since each one would retry
// the device and report the failure again. A file that fails to load leaves
// its buffer empty (a silent sound) or the music unstarted.

#include <memory>

#include <SFML/Audio/Music.hpp>
#include <SFML/Audio/Sound.hpp>
#include <SFML/Audio/SoundBuffer.hpp>

namespace Game
{
    // True when a sound device can be opened (asked once per process).
    bool SoundDeviceAvailable();

    struct SoundBank
    {
        std::unique_ptr<sf::SoundBuffer> demonDies;
        std::unique_ptr<sf::SoundBuffer> demonFire;
        std::unique_ptr<sf::SoundBuffer> demonHit;
        std::unique_ptr<sf::SoundBuffer> playerFire;
        std::unique_ptr<sf::SoundBuffer> playerHit;
        std::unique_ptr<sf::Music> music;

        // With a sound device: loads the five effects and starts the looping
        // music at `musicVolume` (0..100). Without one: leaves everything empty.
        void Load(int musicVolume = 35);
        void SetMusicVolume(int volume);
    };

    // Every effect plays at its own volume times volume / 100 (0..100).
    void SetEffectsVolume(int volume);

    // An actor's sound: one voice playing one buffer, restarted on every play.
    class SoundEffect
    {
    public:
        // Nothing plays when `buffer` is null (no sound device).
        void Attach(const std::unique_ptr<sf::SoundBuffer>& buffer, float volume);
        // Restarts the sound from its beginning.
        void Replay();

    private:
        std::unique_ptr<sf::Sound> sound;
        float volume = 100.0f;
    };
}
