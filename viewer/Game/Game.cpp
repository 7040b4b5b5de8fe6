#include "Game/Game.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <unistd.h>

#include <GL/gl.h>

#include "Game/Actors/Rules.h"
#include "Game/Startup/Device.h"
#include "Game/Startup/SettingsFile.h"
#include "Game/Startup/StartupPhases.h"
#include "Game/ViewSize.h"

namespace Game
{
    namespace
    {
        using Clock = std::chrono::steady_clock;

        // Prints how long a start-up phase took, so a slow start is never a mystery.
        class StartupPhase
        {
        public:
            explicit StartupPhase(const char* name) : name(name) { std::cout << name << "..." << std::flush; }
            ~StartupPhase()
            {
                double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                std::cout << " " << name << " took " << std::fixed;
                std::cout.precision(2);
                std::cout << seconds << " s" << std::defaultfloat << std::endl;
            }

        private:
            const char* name;
            Clock::time_point start = Clock::now();
        };
    }

    Game::Game(const Settings& settings) : settings(settings), lightBudget(settings.pointLights) {}

    Game::~Game() = default;

    void Game::OpenWindow(bool full, unsigned width, unsigned height)
    {
        if (full)
            window.create(sf::VideoMode::getDesktopMode(), "Viewer", sf::Style::Fullscreen, sf::ContextSettings());
        else
            window.create(sf::VideoMode(width, height, 32), "Viewer", sf::Style::Default, sf::ContextSettings());
        fullscreen = full;
        window.setVerticalSyncEnabled(false);
        window.setKeyRepeatEnabled(false); // a held P must not pause and resume over and over
        pointerCaptured = false;
        window.setMouseCursorVisible(true);
        window.setMouseCursorGrabbed(false);
    }

    void Game::ShowLoading(const std::string& phase)
    {
        const sf::Vector2u size = window.getSize();
        glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
        presentation->DrawLoading(phase, static_cast<float>(size.x) / static_cast<float>(size.y), 0.0f);
        window.display();
    }

    bool Game::Start()
    {
        // Window first, with the title and each start-up phase drawn as it
        // begins: start-up takes seconds and the player should see the game
        // is coming rather than a black window.
        windowedWidth = settings.windowWidth;
        windowedHeight = settings.windowHeight;
        OpenWindow(settings.fullscreen, windowedWidth, windowedHeight);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        window.display();

        sounds.Load(settings.musicVolume);
        SetEffectsVolume(settings.effectsVolume);

        std::string error;
        if (!LoadGLBufferFunctions(gl, error))
        {
            std::cerr << "viewer: " << error << std::endl;
            return false;
        }
        presentation = std::make_unique<Presentation>(gl);
        presentation->LoadOverlay();

        world = std::make_unique<World>();
        world->OpenLogFile("Output.log");

        // Each phase is named on the console with its duration and in the window.
        auto phase = [this](int index) {
            ShowLoading(LoadingLine(index));
            return std::make_unique<StartupPhase>(StartupPhases[index].console);
        };
        {
            auto timing = phase(0);
            std::string failedPath;
            if (!LoadModels(*world, settings.assetRoot, failedPath))
            {
                std::cout << std::endl;
                std::cerr << "viewer: cannot load the model \"" << failedPath
                          << "\" (see Output.log); run the viewer from a directory that holds Data/" << std::endl;
                return false;
            }
        }
        {
            auto timing = phase(1);
            PopulateWorld(*world, sounds);
            ApplyDifficulty(world->cast, settings.difficulty);
            match.difficulty = settings.difficulty;
        }
        {
            auto timing = phase(2);
            if (!InitializeDevice(settings.device, error))
            {
                std::cout << std::endl;
                std::cerr << "viewer: cannot create the OpenCL context: " << error << std::endl;
                return false;
            }
            contextCreated = true;
            bridge = std::make_unique<RenderBridge>();
        }
        CreateCamera(*world, static_cast<float>(bridge->Width()) / bridge->Height());
        std::printf("Scene num entities %d\n", static_cast<int>(world->scene->EntityCount()));
        std::fflush(stdout);
        {
            auto timing = phase(3);
            bridge->CreateRenderNodes(*world->scene, world->camera, startupList, settings.lighting);
        }
        {
            auto timing = phase(4);
            bridge->CreateAggregate();
        }
        world->scene->StartPhysics();
        physicsStarted = true;

        presentation->CreateFrameResources(bridge->Pixels(), bridge->Width(), bridge->Height());
        // A window of another size than the render target's start size (an
        // option, or full screen) traces at its own size.
        FitView();
        return true;
    }

    int Game::Run()
    {
        int status = 0;
        try
        {
            std::cout << "Settings: " << SettingsLine(settings) << std::endl;
            if (Start())
            {
                std::cout << "Ready: Enter starts, Up/Down choose, Escape quits." << std::endl;
                profile.StartPeriod();
                frameTimer.Start();
                while (controls.running)
                    Frame();
                if (!settings.screenshot.empty())
                {
                    presentation->DrawFrame(Hud(), CameraOf(*world).aspect, match.clock.iTime);
                    if (!SaveScreenshot(settings.screenshot))
                        status = 1; // asked for on the command line: a script must notice
                }
                if (settings.profile && profile.PeriodFrames() > 0)
                    std::cout << profile.Report() << std::endl;
                std::printf("Played %lld frames; %u shots fired; player health %.0f; state %d\n",
                            static_cast<long long>(profile.TotalFrames()), world->cast.player.shotsFired,
                            world->cast.player.health, static_cast<int>(controls.state));
            }
            else
            {
                status = 1;
            }
        }
        catch (const cl::Error& failure)
        {
            std::cerr << "viewer: OpenCL call " << DescribeFailure(failure) << std::endl;
            status = 1;
        }
        catch (const std::exception& failure)
        {
            std::cerr << "viewer: " << failure.what() << std::endl;
            status = 1;
        }
        Shutdown();
        return status;
    }

    void Game::Shutdown()
    {
        screenshots.Finish();
        if (physicsStarted)
        {
            world->scene->StopPhysics();
            physicsStarted = false;
            // The console stays until the player has read it; with standard
            // input closed (scripted runs) this returns at once.
            if (isatty(STDIN_FILENO))
                std::cout << "Press Enter to quit." << std::endl;
            std::cin.get();
        }
        if (contextCreated)
        {
            ReleaseDevice();
            contextCreated = false;
        }
        // The entity tree goes first: its destroy callbacks free the library
        // handles (host memory only) and its components give their mesh and
        // texture references back before the managers go.
        world.reset();
        window.close();
    }
}
