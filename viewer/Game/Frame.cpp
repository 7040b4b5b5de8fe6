// One frame of the game: input, camera, trace, presentation, the render
// bridge's hand-over for the next frame, and the fixed simulation steps.

#include <algorithm>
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
#include "Game/ViewSize.h"

namespace Game
{
    namespace
    {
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
            if (controls.newGameDue)
                NewGame();
            UpdatePointer();

            camera = &CameraOf(*world);
            world->cast.player.Character()->SetWalkDirection(WalkVector(controls, camera->direction, camera->up));

            if (pointerCaptured)
            {
                const int width = static_cast<int>(bridge->Width());
                const int height = static_cast<int>(bridge->Height());
                LookDelta delta = MouseLookDelta(controls, width, height);
                sf::Mouse::setPosition({width >> 1, height >> 1}, window);
                ApplyMouseLook(controls, *camera, delta, width, height,
                               {settings.mouseSensitivity, settings.invertLook});
            }

            FollowPlayer(world->cast.player, *camera);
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
            moment.muzzleFlash = muzzleFlash;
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
            std::snprintf(title, sizeof(title), "FPS %.02lf, MRays/s %.02lf", framesPerSecond, megaRays);
            window.setTitle(title);
            if (screenshotRequested)
            {
                SaveScreenshot(NextScreenshotName());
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

        // The whole frame, from the end of the last one: what the steps owe.
        frameMicroseconds = frameTimer.LapMicroseconds();
        if (Simulating(controls))
            lightBudget.Observe(frameMicroseconds);
        CarryFrameTime(match.clock, owed, frameMicroseconds);
        if (!controls.paused) // a paused picture holds still
        {
            Fade(match.feedback, static_cast<float>(frameMicroseconds / 1000000.0));
            muzzleFlash = std::max(0.0f, muzzleFlash - static_cast<float>(frameMicroseconds / 1000000.0));
        }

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
                if (outcome.shotFired)
                    muzzleFlash = MuzzleFlashSeconds;
                PrintStepEvents(outcome);
                const std::string endLine = TakeStepOutcome(match, outcome, controls.state);
                if (!endLine.empty())
                    std::cout << endLine << std::endl;
            },
            controls.paused);
    }

    void Game::NewGame()
    {
        controls.newGameDue = false;
        StartNewMatch(*world, match);
        std::cout << "Back to the menu: a new game is ready." << std::endl;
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
            RecentreStoredMouse(controls, static_cast<int>(bridge->Width()), static_cast<int>(bridge->Height()));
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
        view.figures = match.figures;
        return view;
    }

    void Game::ToggleFullscreen()
    {
        // A new window (SFML cannot switch a window's style): the OpenGL
        // objects live on in the shared context, the view takes the new size.
        OpenWindow(!fullscreen, windowedWidth, windowedHeight);
        const sf::Vector2u size = window.getSize();
        ResizeView(*presentation, *bridge, CameraOf(*world), size.x, size.y);
        SettleLook(controls);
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
            std::printf("Fireballs thrown: %d\n", outcome.projectilesThrown);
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
            if (ResizeView(*presentation, *bridge, CameraOf(*world), event.size.width, event.size.height))
                SettleLook(controls);
            if (!fullscreen)
            {
                windowedWidth = event.size.width;
                windowedHeight = event.size.height;
            }
            break;
        case sf::Event::LostFocus:
            Pause(controls);
            break;
        case sf::Event::KeyPressed:
            if (event.key.code == sf::Keyboard::F12)
                screenshotRequested = true;
            else if (event.key.code == sf::Keyboard::F11)
                ToggleFullscreen();
            else
                PressKey(controls, event.key.code);
            break;
        case sf::Event::KeyReleased:
            ReleaseKey(controls, event.key.code);
            break;
        case sf::Event::MouseButtonPressed:
            if (event.mouseButton.button == sf::Mouse::Left)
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

    std::string Game::NextScreenshotName()
    {
        char name[64];
        do
            std::snprintf(name, sizeof(name), "screenshot-%03d.png", ++screenshotNumber);
        while (std::filesystem::exists(name));
        return name;
    }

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
