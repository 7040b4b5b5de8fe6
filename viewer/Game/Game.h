#pragma once

// The viewer program: start-up, the frame loop and shutdown.

#include <cstdint>
#include <memory>
#include <string>

#include <SFML/Window/Event.hpp>
#include <SFML/Window/Window.hpp>

#include "Game/Actors/Sounds.h"
#include "Game/Bridge/RenderBridge.h"
#include "Game/Bridge/RenderList.h"
#include "Game/Bridge/RenderNodes.h"
#include "Game/Lighting/ArenaLights.h"
#include "Game/Lighting/LightBudget.h"
#include "Game/Loop/Controls.h"
#include "Game/Loop/FixedStep.h"
#include "Game/Loop/FrameProfile.h"
#include "Game/Loop/Match.h"
#include "Game/Loop/PauseMenu.h"
#include "Game/Loop/ScaleGovernor.h"
#include "Game/Platform/GLBufferFunctions.h"
#include "Game/Present/Presentation.h"
#include "Game/Present/ScreenshotWriter.h"
#include "Game/Startup/Settings.h"
#include "Game/World/World.h"

namespace Game
{
    class Game
    {
    public:
        explicit Game(const Settings& settings);
        ~Game();

        // Plays until the window closes, Escape, an exit from the menu or an
        // end screen, or --frames; returns the process exit status.
        int Run();

    private:
        bool Start();
        void OpenWindow(bool fullscreen, unsigned width, unsigned height);
        void ShowLoading(const std::string& phase);
        void Frame();
        void HandleEvent(const sf::Event& event);
        void ToggleFullscreen();
        // Escape in play: the menu over the paused game.
        void OpenPauseMenu();
        void TakeMenuAction(MenuAction action);
        // An option changed in the menu takes effect now and is kept in the settings file.
        void ApplySetting(MenuOption option);
        // The trace's side over the window's now: the option's, or the governor's under auto.
        float TraceScale() const;
        // The view at the window's size and TraceScale.
        void FitView();
        // Holds or lets go the game; input of the held time is dropped.
        void SetPaused(bool paused);
        void NewGame();
        // The game just ended: its score, and a win's time against the best kept.
        void EndMatch();
        void UpdatePointer();
        // --report-aim: the aim line when it changed.
        void ReportAim(const Engine::PerspectiveCamera& camera);
        HudView Hud() const;
        void Simulate(float& owed);
        void PrintStepEvents(const struct StepOutcome& outcome);
        // The window's picture now (--screenshot at exit); false, with a
        // line on stderr, when the file cannot be written.
        bool SaveScreenshot(const std::string& path);
        std::string NextScreenshotName();
        void Shutdown();

        Settings settings;
        sf::Window window;
        SoundBank sounds;
        GLBufferFunctions gl;
        std::unique_ptr<World> world;
        std::unique_ptr<RenderBridge> bridge;
        std::unique_ptr<Presentation> presentation;
        RenderList startupList;
        RenderList frameList;

        Controls controls;
        PauseMenu menu;
        ScaleGovernor governor;
        Match match;
        FrameTimer frameTimer;
        bool pointerCaptured = false;
        bool fullscreen = false;
        bool reportedPaused = false; // the pause the console last named
        int focusGrace = 0;          // frames after F11 in which a focus loss is the old window's
        unsigned windowedWidth = StartWidth; // the size F11 returns to
        unsigned windowedHeight = StartHeight;
        int64_t renderMicroseconds = 0;
        int64_t frameMicroseconds = 0;
        FrameProfile profile;
        BridgeTimes bridgeTimes;
        std::vector<SceneLight> frameLights; // this frame's, reused
        LightBudget lightBudget{-1};         // from the settings at start-up
        std::string lastAimLine; // --report-aim: the last line printed, empty out of play
        bool screenshotRequested = false;
        ScreenshotWriter screenshots; // F12's, written off the frame loop
        int screenshotNumber = 0;
        bool contextCreated = false;
        bool physicsStarted = false;
    };
}
