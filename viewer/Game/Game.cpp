#include "Game/Game.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <unistd.h>

#include <GL/gl.h>

#include <CL/opencl.hpp>

#include "Game/Actors/Rules.h"
#include "Game/Startup/Device.h"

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

    Game::Game(const Settings& settings) : settings(settings) {}

    Game::~Game() = default;

    bool Game::Start()
    {
        // Window first, cleared at once: start-up takes seconds and the player
        // should see the game is coming rather than a frozen frame.
        window.create(sf::VideoMode(StartWidth, StartHeight, 32), "Viewer", sf::Style::Default, sf::ContextSettings());
        window.setVerticalSyncEnabled(false);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        window.display();

        sounds.Load();

        std::string error;
        if (!LoadGLBufferFunctions(gl, error))
        {
            std::cerr << "viewer: " << error << std::endl;
            return false;
        }

        world = std::make_unique<World>();
        world->OpenLogFile("Output.log");

        {
            StartupPhase phase("Loading models");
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
            StartupPhase phase("Building the world");
            PopulateWorld(*world, sounds);
        }
        {
            StartupPhase phase("Creating the device and programs");
            if (!InitializeDevice(settings.device, error))
            {
                std::cout << std::endl;
                std::cerr << "viewer: cannot create the OpenCL context: " << error << std::endl;
                return false;
            }
            contextCreated = true;
            tracer = &CreateTracerObjects();
        }
        CreateCamera(*world, static_cast<float>(tracer->target->GetWidth()) / tracer->target->GetHeight());
        std::printf("Scene num entities %d\n", static_cast<int>(world->scene->EntityCount()));
        std::fflush(stdout);
        {
            StartupPhase phase("Creating render nodes and textures");
            CreateRenderNodes(*world, *tracer, startupList);
        }
        {
            StartupPhase phase("Building the aggregate");
            CreateAggregate(*tracer);
        }
        world->scene->StartPhysics();
        physicsStarted = true;

        presentation = std::make_unique<Presentation>(gl);
        presentation->Create(*tracer->target);
        return true;
    }

    int Game::Run()
    {
        int status = 0;
        try
        {
            if (Start())
            {
                std::cout << "Ready: Enter starts, Up/Down choose, Escape quits." << std::endl;
                profile.StartPeriod();
                while (controls.running)
                    Frame();
                if (!settings.screenshot.empty())
                {
                    presentation->DrawFrame(controls.state, CameraOf(*world).aspect, clock.iTime);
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
            std::cerr << "viewer: OpenCL call " << failure.what() << " failed with status " << failure.err() << " ("
                      << Lumivex::Context::StatusName(failure.err()) << ")" << std::endl;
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
            Lumivex::Context::Release();
            contextCreated = false;
        }
        // The entity tree goes first: its destroy callbacks free the library
        // handles (host memory only) and its components give their mesh and
        // texture references back before the managers go.
        world.reset();
        window.close();
    }
}
