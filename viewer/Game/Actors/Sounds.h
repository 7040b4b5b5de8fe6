#pragma once

// The game's sound effects and music. Without a sound device the game plays
// silently: no audio object is created at all, since each one would retry
// the device and report the failure again. A file that fails to load leaves
// its buffer empty (a silent sound) or the music unstarted.

#include <memory>

#include <SFML/Audio/Music.hpp>
#include <SFML/Audio/Sound.hpp>
#include <SFML/Audio/SoundBuffer.hpp>

#include "Engine/Math/Vector4.h"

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
        void Load(int musicVolume = 30);
        void SetMusicVolume(int volume);
    };

    // Every effect plays at its own volume times volume / 100 (0..100), in
    // the mix's headroom.
    void SetEffectsVolume(int volume);

    // The ear: at the eye, looking along `forward` (world units and axes).
    // Nothing without a sound device.
    void PlaceListener(const Engine::Vector4& eye, const Engine::Vector4& forward);

    // An actor's sound: one buffer on a few voices, so a new play does not
    // cut off the last one (the oldest voice is taken when all are busy).
    // The buffers are mono: a sound played at a place comes from there, in
    // both loudness and direction.
    class SoundEffect
    {
    public:
        static constexpr int Voices = 3;
        // Within this distance (the demons' start, seen from the arena's
        // middle) a sound plays at full volume; beyond it, softer: at four
        // times the distance, half.
        static constexpr float FullVolumeDistance = 300.0f;
        static constexpr float Rolloff = 1.0f / 3.0f;

        // Nothing plays when `buffer` is null (no sound device).
        void Attach(const std::unique_ptr<sf::SoundBuffer>& buffer, float volume);
        // From its beginning, at the listener (the player's own sounds).
        void Replay();
        // From its beginning, from `position` in the world.
        void PlayAt(const Engine::Vector4& position);

    private:
        sf::Sound* TakeVoice();

        std::unique_ptr<sf::Sound> voices[Voices];
        int next = 0; // the voice to take when all are busy: the oldest
        float volume = 100.0f;
    };
}
