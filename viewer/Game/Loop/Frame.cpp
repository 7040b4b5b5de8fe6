// One frame of the game: input, camera, trace, presentation, the render
// bridge's hand-over for the next frame, and the fixed simulation steps.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include <SFML/Window/Mouse.hpp>

#include "Engine/Cameras/PerspectiveCamera.h"
#include "Game/Actors/Rules.h"
#include "Game/Game.h"
#include "Game/Loop/Movement.h"

namespace Game
{
    namespace
    {
        // The clock's starting point is arbitrary, so only differences between two readings mean
        // anything. Being monotonic, it keeps those differences from going negative when the
        // system time is changed.
        int64_t Nanoseconds()
        {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        }
    }

    // The camera must be final before the rays are made, and the overlay must be drawn before
    // display(). The render nodes are filled before the simulation steps, so those steps show up
    // in the picture one frame later than the nodes' next update.
    void Game::Frame()
    {
        Engine::PerspectiveCamera* camera = nullptr;
        {
            PhaseTimer input(profile, Phase::Input);
            sf::Event event;
            while (window.pollEvent(event))
                HandleEvent(event);

            camera = &CameraOf(*world);
            // Runs before the mouse look, so walking follows the direction the camera had at the
            // end of the last frame.
            world->cast.player.Character()->SetWalkDirection(WalkVector(controls, camera->direction, camera->up));

            // Without the focus test the pointer would be pulled back to this window while the
            // player works in another one.
            if (controls.state == Playing && window.hasFocus())
            {
                const int width = static_cast<int>(tracer->target->GetWidth());
                const int height = static_cast<int>(tracer->target->GetHeight());
                // Read before the pointer moves to the middle, so that the delta reflects the
                // player's movement and not the recentring.
                LookDelta delta = MouseLookDelta(controls, width, height);
                sf::Mouse::setPosition({width >> 1, height >> 1}, window);
                ApplyMouseLook(controls, *camera, delta, width, height);
            }

            // The eye rides 25 units above the player's body.
            Engine::Vector4 eye = world->cast.player.Character()->Position() + Engine::Vector4{0.0f, 25.0f, 0.0f, 0.0f};
            // The sum carries over whatever w the position had, so it is set to exactly 1 to mark
            // a point.
            eye.w = 1.0f;
            // Copied after the look has turned the camera, and before the target and direction are
            // rewritten from it. With the body at height 20 and a forward of 0, 0, -1, the eye is
            // at height 45, the target lies one unit ahead, and normalizing their difference gives
            // the same forward back.
            Engine::Vector4 forward = camera->direction;
            camera->eye = eye;
            camera->target = eye + forward;
            camera->target.w = 1.0f;
            camera->direction = Engine::Normalize3(camera->target - eye);
            // The fields above are written directly, so the flag is cleared by hand before the
            // camera is used for the rays.
            camera->viewValid = false;
        }

        {
            PhaseTimer refresh(profile, Phase::Refresh);
            // Comes before the trace, which reads the same aggregate.
            tracer->aggregate->Refresh();
        }
        const int64_t t0 = Nanoseconds();
        // The camera may have moved, so the rays are made anew each frame. Their cost falls within
        // the trace time, since t0 is read before them.
        GeneratePrimaryRays(*camera, *tracer->rays, *tracer->target);
        tracer->renderer->Render(tracer->scene, tracer->aggregate, tracer->rays, tracer->target);
        const int64_t t1 = Nanoseconds();
        renderMicroseconds = (t1 - t0) / 1000;
        profile.Add(Phase::Trace, t1 - t0);

        {
            PhaseTimer upload(profile, Phase::Upload);
            presentation->UploadFrame(*tracer->target);
        }
        {
            PhaseTimer overlay(profile, Phase::Overlay);
            presentation->DrawFrame(controls.state, camera->aspect, clock.iTime);

            char title[255] = {};
            // Based on ray generation and tracing only, so the title can show a higher rate than
            // the window really reaches. A trace of 10000 microseconds shows 100.00, however long
            // the rest of the frame takes.
            const double framesPerSecond = 1000000.0 / static_cast<double>(static_cast<float>(renderMicroseconds));
            const uint32_t rays = tracer->target->GetWidth() * tracer->target->GetHeight();
            const double megaRays = static_cast<double>(rays) / static_cast<double>(renderMicroseconds);
            std::snprintf(title, sizeof(title), "FPS %.02lf, MRays/s %.02lf", framesPerSecond, megaRays);
            window.setTitle(title);
            // The overlay is already in the back buffer and the swap has not happened, so the
            // saved picture matches what the player is about to see.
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
            // The list is reused between frames, so the old entries go first.
            frameList.clear();
            GatherRenderList(*world->scene, world->scene->FindEntity("Camera"), frameList);
        }
        bridgeTimes = {};
        UpdateRenderNodes(frameList, &bridgeTimes);
        profile.Add(Phase::Skinning, bridgeTimes.skinningStreamNanoseconds);
        profile.Add(Phase::SetData, bridgeTimes.setDataNanoseconds);

        float owed = 0.0f;
        {
            PhaseTimer simulation(profile, Phase::Simulation);
            Simulate(owed);
        }

        const int64_t t2 = Nanoseconds();
        // The span starts at t0, before the rays, and ends after the steps, so any wait inside
        // display() is part of the time the simulation is owed.
        frameMicroseconds = (t2 - t0) / 1000;
        // Steps usually overpay a little, and that credit is kept: -0.005 s owed plus a 15 ms
        // frame leaves 0.010 s for the next frame.
        CarryFrameTime(clock, owed, frameMicroseconds);

        // Ends the profile's frame even with reports turned off, because the limit below counts by
        // it.
        const bool reportDue = profile.EndFrame();
        if (settings.profile && reportDue)
            std::cout << profile.Report() << std::endl;
        if (settings.frames > 0 && profile.TotalFrames() >= settings.frames)
            controls.running = false;
    }

    // All steps of a frame share one eye and direction, since the mouse is read once per frame.
    // Outside play the lambda is not called, and the time owed comes back as zero.
    void Game::Simulate(float& owed)
    {
        Engine::PerspectiveCamera& camera = CameraOf(*world);
        const Engine::Vector4 eye = camera.eye;
        const Engine::Vector4 forward = camera.direction;
        owed = RunSimulationSteps(controls.state, clock, [&] {
            StepOutcome outcome = SimulationStep(*world->scene, world->cast, eye, forward);
            PrintStepEvents(outcome);
            // The state is compared around each step, so the closing line is printed on the step
            // that changes it and not again on later steps of the same frame.
            GameState before = controls.state;
            ApplyStepOutcome(outcome, controls.state);
            if (controls.state != before)
            {
                // Starting the game hid the cursor, and the end screen gives it back.
                window.setMouseCursorVisible(true);
                std::cout << (controls.state == Won ? "Every demon is dead: you win. Enter or Escape quits."
                                                    : "You died. Enter or Escape quits.")
                          << std::endl;
            }
        });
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
        // One step can kill several enemies, and each gets its own line.
        for (const Enemy* killed : outcome.killed)
            std::printf("%s dies\n", killed->entity->name.c_str());
        if (outcome.projectilesThrown > 0)
            std::printf("Fireballs thrown: %d\n", outcome.projectilesThrown);
        if (outcome.playerHits > 0)
            std::printf("Player hit: health %.0f\n", world->cast.player.health);
        // Output sent to a file or a pipe is buffered in blocks, so without the flush these lines
        // could appear long after their step.
        std::fflush(stdout);
    }

    void Game::HandleEvent(const sf::Event& event)
    {
        switch (event.type)
        {
        case sf::Event::Closed:
            // Only ends the loop: the current frame still runs to its end before shutdown.
            controls.running = false;
            break;
        case sf::Event::Resized:
            ResizeView(*presentation, *tracer->target, CameraOf(*world), event.size.width, event.size.height);
            break;
        case sf::Event::KeyPressed:
            if (event.key.code == sf::Keyboard::F12)
            {
                // Leaves the switch here, so F12 does not reach PressKey. The capture waits until
                // this frame is drawn.
                screenshotRequested = true;
                break;
            }
            {
                // The earlier state is kept to detect the moment play begins. Resuming with P
                // leaves the state at Playing on both sides, so it does not recentre the pointer.
                GameState before = controls.state;
                if (PressKey(controls, event.key.code) == CursorChange::Hide)
                    window.setMouseCursorVisible(false);
                if (before != Playing && controls.state == Playing)
                {
                    // Look from the centre, not from wherever the pointer was in the menu.
                    RecentreStoredMouse(controls, static_cast<int>(tracer->target->GetWidth()),
                                        static_cast<int>(tracer->target->GetHeight()));
                    // Moves the real pointer to the position just stored, so the first look starts
                    // with the two in agreement.
                    sf::Mouse::setPosition({controls.mouseX, controls.mouseY}, window);
                }
            }
            break;
        case sf::Event::KeyReleased:
            ReleaseKey(controls, event.key.code);
            break;
        case sf::Event::MouseButtonPressed:
            if (event.mouseButton.button == sf::Mouse::Left)
                world->cast.player.fireRequest = true;
            break;
        case sf::Event::MouseMoved:
            // Asks for the pointer's present place instead of using the event's own, so several
            // queued moves all store the latest position.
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
        // Counts up until a name is free. With 001 and 002 on disk a first request gives 003, and
        // the next one starts from 004 because the counter is kept.
        do
            std::snprintf(name, sizeof(name), "screenshot-%03d.png", ++screenshotNumber);
        while (std::filesystem::exists(name));
        return name;
    }

    bool Game::SaveScreenshot(const std::string& path)
    {
        // The window's size is used, not the render target's, because the capture covers the
        // finished picture with its overlay.
        sf::Vector2u size = window.getSize();
        const bool saved = CaptureBackBuffer(size.x, size.y).saveToFile(path);
        if (saved)
            std::cout << "Screenshot saved to " << path << std::endl;
        else
            std::cerr << "viewer: cannot save the screenshot \"" << path << "\"" << std::endl;
        return saved;
    }
}
