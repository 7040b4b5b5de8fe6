// One frame of the game: input, camera, trace, presentation, the render
// bridge's hand-over for the next frame, and the fixed simulation steps.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include <SFML/Window/Mouse.hpp>

#include "Engine/Cameras/PerspectiveCamera.h"
#include "Game/Actors/Rules.h"
#include "Game/Loop/AimReport.h"
#include "Game/Game.h"
#include "Game/Loop/Movement.h"
#include "Game/Loop/BestTimes.h"
#include "Game/Present/ShotMarks.h"
#include "Game/Startup/SettingsFile.h"
#include "Game/ViewSize.h"

namespace Game
{
    namespace
    {
        // The frame timer's default clock is the same function, so trace times and frame laps are
        // measured on one monotonic clock.
        int64_t Nanoseconds() { return SteadyNanoseconds(); }
    }

    void Game::Frame()
    {
        Engine::PerspectiveCamera* camera = nullptr;
        {
            PhaseTimer input(profile, Phase::Input);
            sf::Event event;
            while (window.pollEvent(event))
                HandleEvent(event);
            if (focusGrace > 0)
                --focusGrace;
            if (controls.paused != reportedPaused)
            {
                // Scripts and players alike learn of the pause from the console too.
                reportedPaused = controls.paused;
                if (!controls.paused)
                    world->cast.player.fireRequest = false; // nothing made while held goes off now
                std::cout << (controls.paused ? "Game paused" : "Game resumed") << std::endl;
            }
            if (controls.newGameDue)
                NewGame();
            UpdatePointer();

            camera = &CameraOf(*world);
            world->cast.player.Character()->SetWalkDirection(WalkVector(controls, camera->direction, camera->up));

            if (pointerCaptured)
            {
                // Window pixels: the trace may be smaller than the window.
                const int width = static_cast<int>(window.getSize().x);
                const int height = static_cast<int>(window.getSize().y);
                LookDelta delta = MouseLookDelta(controls, width, height);
                sf::Mouse::setPosition({width >> 1, height >> 1}, window);
                ApplyMouseLook(controls, *camera, delta, width, height,
                               {settings.mouseSensitivity, settings.invertLook});
            }

            FollowPlayer(world->cast.player, *camera);
            PlaceListener(camera->eye, camera->direction);
        }
        if (settings.reportAim)
            ReportAim(*camera);

        {
            PhaseTimer refresh(profile, Phase::Refresh);
            bridge->Refresh();
        }
        if (settings.lighting)
        {
            PhaseTimer lights(profile, Phase::Lights);
            LightingMoment moment;
            moment.eye = camera->eye;
            moment.forward = camera->direction;
            moment.seconds = match.clock.iTime;
            moment.muzzleFlash = match.feedback.flash; // the light lasts as long as the flash drawn at the gun
            moment.pointLightBudget = lightBudget.PointLights();
            moment.moonShadows = lightBudget.MoonShadows();
            frameLights = ChooseLights(world->cast, moment);
            if (settings.profile && profile.PeriodFrames() == 0)
            {
                // Once a period, the same view without lights: the lighting's share of the trace
                bridge->SetLights({});
                const int64_t start = Nanoseconds();
                bridge->Trace(*camera);
                profile.SetUnlitTrace(Nanoseconds() - start);
            }
            bridge->SetLights(frameLights);
        }
        else if (!frameLights.empty())
        {
            // Lighting turned off in the menu: the plain shading from this frame on.
            frameLights.clear();
            bridge->SetLights(frameLights);
        }
        const int64_t t0 = Nanoseconds();
        bridge->Trace(*camera);
        const int64_t t1 = Nanoseconds();
        if (settings.lighting && settings.profile && profile.PeriodFrames() == 0)
            profile.SetLitTrace(t1 - t0);
        renderMicroseconds = (t1 - t0) / 1000;
        profile.Add(Phase::Trace, t1 - t0);

        {
            PhaseTimer upload(profile, Phase::Upload);
            presentation->UploadFrame(bridge->Pixels(), bridge->Width(), bridge->Height());
        }
        {
            PhaseTimer overlay(profile, Phase::Overlay);
            presentation->DrawFrame(Hud(), camera->aspect, match.clock.iTime);

            char title[255] = {};
            const double framesPerSecond = 1000000.0 / static_cast<double>(static_cast<float>(renderMicroseconds));
            const uint32_t rays = bridge->Width() * bridge->Height();
            const double megaRays = static_cast<double>(rays) / static_cast<double>(renderMicroseconds);
            int length = std::snprintf(title, sizeof(title), "FPS %.02lf, MRays/s %.02lf", framesPerSecond, megaRays);
            const sf::Vector2u windowSize = window.getSize();
            if (length > 0 && (windowSize.x != bridge->Width() || windowSize.y != bridge->Height()))
                std::snprintf(title + length, sizeof(title) - static_cast<size_t>(length), ", traced %ux%u",
                              bridge->Width(), bridge->Height());
            window.setTitle(title);
            if (screenshotRequested)
            {
                // Read now, written beside the frame loop.
                const sf::Vector2u size = window.getSize();
                screenshots.Save(CaptureBackBuffer(size.x, size.y), NextScreenshotName());
                screenshotRequested = false;
            }
        }
        {
            PhaseTimer display(profile, Phase::Display);
            window.display();
        }

        {
            PhaseTimer gather(profile, Phase::Gather);
            frameList.clear();
            GatherRenderList(*world->scene, world->camera, frameList);
        }
        bridgeTimes = {};
        const float glowSeconds = match.clock.iTime;
        UpdateRenderNodes(frameList, &bridgeTimes, settings.lighting ? &glowSeconds : nullptr);
        profile.Add(Phase::Skinning, bridgeTimes.skinningStreamNanoseconds);
        profile.Add(Phase::SetData, bridgeTimes.setDataNanoseconds);

        float owed = 0.0f;
        {
            PhaseTimer simulation(profile, Phase::Simulation);
            Simulate(owed);
        }
        if (match.clock.dropped > 0.05f)
            std::printf("Stalled frame: %.2f s of play dropped, %.2f s simulated\n", match.clock.dropped,
                        MaxCatchUpSeconds);

        // The whole frame, from the end of the last one: what the steps owe.
        frameMicroseconds = frameTimer.LapMicroseconds();
        if (Simulating(controls))
            lightBudget.Observe(frameMicroseconds);
        CarryFrameTime(match.clock, owed, frameMicroseconds);
        if (!controls.paused) // a paused picture holds still
            Fade(match.feedback, static_cast<float>(frameMicroseconds / 1000000.0));

        if (settings.renderScale == AutoRenderScale &&
            governor.Frame(frameMicroseconds / 1000000.0, renderMicroseconds / 1000000.0))
            FitView();
        profile.SetTraceSize(bridge->Width(), bridge->Height());
        const bool reportDue = profile.EndFrame();
        if (settings.profile && reportDue)
        {
            std::cout << profile.Report() << std::endl;
            if (settings.lighting)
                std::cout << "Lights: moonlight " << (lightBudget.MoonShadows() ? "with" : "without")
                          << " shadows, " << lightBudget.PointLights() << " point lights with shadows ("
                          << (lightBudget.Automatic() ? "automatic" : "fixed") << " budget)" << std::endl;
        }
        if (settings.frames > 0 && profile.TotalFrames() >= settings.frames)
            controls.running = false;
    }

    void Game::Simulate(float& owed)
    {
        Engine::PerspectiveCamera& camera = CameraOf(*world);
        const Engine::Vector4 eye = camera.eye;
        const Engine::Vector4 forward = camera.direction;
        owed = RunSimulationSteps(
            controls.state, match.clock,
            [&] {
                profile.AddSteps(1);
                StepOutcome outcome = SimulationStep(*world->scene, world->cast, eye, forward);
                PrintStepEvents(outcome);
                const std::string endLine = TakeStepOutcome(match, outcome, controls.state);
                if (!endLine.empty())
                {
                    std::cout << endLine << std::endl;
                    EndMatch();
                }
            },
            controls.paused);
    }

    void Game::NewGame()
    {
        controls.newGameDue = false;
        StartNewMatch(*world, match, settings.difficulty);
        std::cout << "Back to the menu: a new game is ready." << std::endl;
    }

    void Game::EndMatch()
    {
        const bool won = controls.state == Won;
        const std::string path = BestTimesPath(settings.settingsFile);
        BestTimes times = ReadBestTimes(path);
        const bool newBest = won && RecordWin(times, match.difficulty, match.figures.seconds);
        if (newBest && !path.empty() && !WriteBestTimes(path, times))
            std::cerr << "viewer: cannot keep the best time in \"" << path << "\"" << std::endl;
        match.endSummary =
            SummaryLine(Score(match.figures, world->cast.player.health, won), times, match.difficulty, newBest);
        std::cout << match.endSummary << std::endl;
    }

    void Game::ReportAim(const Engine::PerspectiveCamera& camera)
    {
        // The eye and direction this frame's steps use, and so a click of
        // this frame; out of play no shot is fired and nothing is said.
        if (!Simulating(controls))
        {
            lastAimLine.clear();
            return;
        }
        const std::string line = AimLine(world->cast, *world->scene->Physics(), camera.eye, camera.direction);
        if (line != lastAimLine)
            std::cout << line << std::endl;
        lastAimLine = line;
    }

    void Game::UpdatePointer()
    {
        // Hidden and kept inside the window while the game runs; free in the
        // menu, the pause and the end screens.
        const bool capture = Simulating(controls) && window.hasFocus();
        if (capture == pointerCaptured)
            return;
        pointerCaptured = capture;
        window.setMouseCursorVisible(!capture);
        window.setMouseCursorGrabbed(capture);
        if (capture)
        {
            // Look from the centre, not from wherever the pointer was.
            RecentreStoredMouse(controls, static_cast<int>(window.getSize().x), static_cast<int>(window.getSize().y));
            sf::Mouse::setPosition({controls.mouseX, controls.mouseY}, window);
        }
    }

    HudView Game::Hud() const
    {
        HudView view;
        view.state = controls.state;
        view.paused = controls.paused;
        view.health = world->cast.player.health;
        for (const auto& enemy : world->cast.enemies)
            view.demonsLeft += enemy->health > 0.0f ? 1 : 0;
        view.hurt = match.feedback.HurtStrength();
        view.hit = match.feedback.HitStrength();
        const Engine::PerspectiveCamera& camera = CameraOf(*world);
        const Engine::Vector4& forward = camera.direction;
        view.recoil = match.feedback.recoil / RecoilSeconds;
        view.flash = match.feedback.flash / MuzzleFlashSeconds;
        view.flashTurn = static_cast<float>(match.figures.shots) * 2.39996f; // the golden angle: no two alike
        view.marks = VisibleMarks(match.feedback.marks, camera, *world->scene->Physics());
        for (const DamageCue& cue : match.feedback.cues)
            view.damageCues.push_back({ScreenAngle(cue.from, forward), cue.seconds / DamageCueSeconds * 2.0f});
        view.figures = match.figures;
        if (menu.Open())
            view.menu = ViewOf(menu, settings);
        view.endSummary = match.endSummary;
        return view;
    }

    void Game::ToggleFullscreen()
    {
        // A new window (SFML cannot switch a window's style): the OpenGL
        // objects live on in the shared context, the view takes the new size.
        OpenWindow(!fullscreen, windowedWidth, windowedHeight);
        FitView();
        SettleLook(controls);
        // The old window's focus loss arrives with the new window's events.
        focusGrace = 30;
        window.requestFocus();
    }

    float Game::TraceScale() const
    {
        return settings.renderScale == AutoRenderScale ? governor.Scale() : settings.renderScale;
    }

    void Game::FitView()
    {
        const sf::Vector2u size = window.getSize();
        ResizeView(*presentation, *bridge, CameraOf(*world), size.x, size.y, TraceScale());
    }

    void Game::SetPaused(bool paused)
    {
        controls.paused = paused;
        if (!paused)
            return;
        controls.forward = controls.backward = controls.left = controls.right = controls.run = false;
        world->cast.player.fireRequest = false;
    }

    void Game::OpenPauseMenu()
    {
        OpenMenu(menu);
        SetPaused(true);
    }

    void Game::TakeMenuAction(MenuAction action)
    {
        switch (action)
        {
        case MenuAction::Resume:
            SetPaused(false);
            break;
        case MenuAction::Restart:
            StartNewMatch(*world, match, settings.difficulty);
            controls.state = Playing;
            SetPaused(false);
            std::cout << "Restarted: a new game." << std::endl;
            break;
        case MenuAction::BackToTitle:
            SetPaused(false);
            controls.state = MenuNewGame;
            controls.newGameDue = true;
            break;
        case MenuAction::Quit:
            controls.running = false;
            break;
        case MenuAction::SettingChanged:
            ApplySetting(menu.changed);
            break;
        case MenuAction::None:
        default:
            break;
        }
    }

    void Game::ApplySetting(MenuOption option)
    {
        switch (option)
        {
        case MenuOption::MusicVolume:
            sounds.SetMusicVolume(settings.musicVolume);
            break;
        case MenuOption::EffectsVolume:
            SetEffectsVolume(settings.effectsVolume);
            break;
        case MenuOption::Resolution:
            if (!fullscreen) // the Resized event brings the trace and the view along
                window.setSize({settings.windowWidth, settings.windowHeight});
            break;
        case MenuOption::RenderScale:
            governor.Reset();
            FitView();
            break;
        default: // read where they are used: the look every frame, difficulty at the next game
            break;
        }
        std::string error;
        if (settings.settingsFile.empty())
            return;
        if (WriteSettingsFile(settings.settingsFile, settings, error))
            std::cout << "Options kept in \"" << settings.settingsFile << "\"" << std::endl;
        else
            std::cerr << "viewer: cannot keep the options: " << error << std::endl;
    }

    void Game::PrintStepEvents(const StepOutcome& outcome)
    {
        if (outcome.shotFired)
        {
            if (outcome.shotHit)
                std::printf("Shot: hit at %.1f units, enemies alerted, %d enemy hit\n", outcome.hitDistance,
                            outcome.enemiesHit);
            else
                std::printf("Shot: missed\n");
        }
        for (const Enemy* killed : outcome.killed)
            std::printf("%s dies\n", killed->entity->name.c_str());
        if (outcome.projectilesThrown > 0)
        {
            // Who threw, and where they stand against the view: a script can tell the side a throw is heard from.
            std::printf("Fireballs thrown: %d", outcome.projectilesThrown);
            const Engine::PerspectiveCamera& camera = CameraOf(*world);
            for (const Enemy* thrower : outcome.throwers)
            {
                const Engine::Vector4 towards = thrower->Character()->Position() - camera.eye;
                std::printf(" (%s, %.0f degrees to the right, %.0f units away)", thrower->entity->name.c_str(),
                            ScreenAngle(towards, camera.direction) * 57.29578f, Engine::Length3(towards));
            }
            std::printf("\n");
        }
        if (outcome.playerHits > 0)
            std::printf("Player hit: health %.0f\n", world->cast.player.health);
        std::fflush(stdout);
    }

    void Game::HandleEvent(const sf::Event& event)
    {
        switch (event.type)
        {
        case sf::Event::Closed:
            controls.running = false;
            break;
        case sf::Event::Resized:
            if (ResizeView(*presentation, *bridge, CameraOf(*world), event.size.width, event.size.height, TraceScale()))
                SettleLook(controls);
            if (!fullscreen)
            {
                windowedWidth = event.size.width;
                windowedHeight = event.size.height;
            }
            break;
        case sf::Event::LostFocus:
            // F11 makes a new window: the old one's focus going is not the player leaving.
            if (focusGrace == 0 && Simulating(controls))
                SetPaused(true);
            break;
        case sf::Event::GainedFocus:
            focusGrace = 0;
            break;
        case sf::Event::KeyPressed:
            if (event.key.code == sf::Keyboard::F12)
                screenshotRequested = true;
            else if (event.key.code == sf::Keyboard::F11)
                ToggleFullscreen();
            else if (menu.Open())
                TakeMenuAction(MenuKey(menu, settings, event.key.code));
            else if (event.key.code == sf::Keyboard::Escape && controls.state == Playing)
                OpenPauseMenu();
            else if (controls.paused && IsMovementKey(event.key.code))
                break; // dropped: the held game takes no input
            else
            {
                const bool wasPaused = controls.paused;
                PressKey(controls, event.key.code);
                if (controls.paused && !wasPaused)
                    SetPaused(true);
            }
            break;
        case sf::Event::KeyReleased:
            ReleaseKey(controls, event.key.code);
            break;
        case sf::Event::MouseButtonPressed:
            // A click on the held game is dropped, not kept for the resume.
            if (event.mouseButton.button == sf::Mouse::Left && !controls.paused)
                world->cast.player.fireRequest = true;
            break;
        case sf::Event::MouseMoved:
            controls.mouseX = sf::Mouse::getPosition(window).x;
            controls.mouseY = sf::Mouse::getPosition(window).y;
            break;
        default:
            break;
        }
    }

    // The counter lives as long as the game and goes up before use, so the first name tried is
    // screenshot-001.png. Names already on disk are skipped, so earlier runs are not overwritten.
    // Past 999 the number simply grows wider.
    std::string Game::NextScreenshotName()
    {
        char name[64];
        do
            std::snprintf(name, sizeof(name), "screenshot-%03d.png", ++screenshotNumber);
        while (std::filesystem::exists(name));
        return name;
    }

    // Reads the back buffer, so call it after DrawFrame and before display(). Run turns a false
    // result into a failing exit status, while Frame ignores it.
    bool Game::SaveScreenshot(const std::string& path)
    {
        sf::Vector2u size = window.getSize();
        const bool saved = CaptureBackBuffer(size.x, size.y).saveToFile(path);
        if (saved)
            std::cout << "Screenshot saved to " << path << std::endl;
        else
            std::cerr << "viewer: cannot save the screenshot \"" << path << "\"" << std::endl;
        return saved;
    }
}
