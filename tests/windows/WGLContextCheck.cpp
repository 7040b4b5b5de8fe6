// wgl_context_check: the library's WGL layer with an OpenGL context current, as
// a Windows game initialises it. Opens a hidden window, makes a WGL context
// current on it, then checks:
//   - the context properties name the current context and device context
//     exactly when the platform offers cl_khr_gl_sharing, and always the platform;
//   - the sharing properties themselves are refused or ignored by the platform
//     (printed: PoCL has no OpenGL sharing);
//   - Context::Initialize succeeds with the context current;
//   - with no context current, only the platform is named.
// Prints one line per check and exits non-zero on the first failure.

#include "Lumivex/Context/GLSharing.h"
#include "Lumivex/Lumivex.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <CL/cl_gl.h>

#include <cstdio>
#include <string>

namespace
{
    // A hidden window with an OpenGL context current on it while the object lives.
    class CurrentWGLContext
    {
    public:
        CurrentWGLContext()
        {
            WNDCLASSW windowClass{};
            windowClass.style = CS_OWNDC;
            windowClass.lpfnWndProc = DefWindowProcW;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"LumivexWGLCheck";
            RegisterClassW(&windowClass);
            mWindow = CreateWindowW(L"LumivexWGLCheck", L"wgl_context_check", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                    nullptr, nullptr, windowClass.hInstance, nullptr);
            if (mWindow == nullptr)
                return;
            mDeviceContext = GetDC(mWindow);
            PIXELFORMATDESCRIPTOR format{};
            format.nSize = sizeof(format);
            format.nVersion = 1;
            format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
            format.iPixelType = PFD_TYPE_RGBA;
            format.cColorBits = 24;
            format.iLayerType = PFD_MAIN_PLANE;
            const int index = ChoosePixelFormat(mDeviceContext, &format);
            if (index == 0 || !SetPixelFormat(mDeviceContext, index, &format))
                return;
            mGLContext = wglCreateContext(mDeviceContext);
            mCurrent = mGLContext != nullptr && wglMakeCurrent(mDeviceContext, mGLContext);
        }
        ~CurrentWGLContext()
        {
            wglMakeCurrent(nullptr, nullptr);
            if (mGLContext != nullptr)
                wglDeleteContext(mGLContext);
            if (mDeviceContext != nullptr)
                ReleaseDC(mWindow, mDeviceContext);
            if (mWindow != nullptr)
                DestroyWindow(mWindow);
        }
        bool IsCurrent() const { return mCurrent; }
        HGLRC GLContext() const { return mGLContext; }
        HDC DeviceContext() const { return mDeviceContext; }

    private:
        HWND mWindow = nullptr;
        HDC mDeviceContext = nullptr;
        HGLRC mGLContext = nullptr;
        bool mCurrent = false;
    };

    // The value following key in a zero-terminated property list; 0 when absent.
    cl_context_properties ValueOf(const std::vector<cl_context_properties>& list, cl_context_properties key)
    {
        for (size_t i = 0; i + 1 < list.size(); i += 2)
            if (list[i] == key)
                return list[i + 1];
        return 0;
    }

    bool Check(bool passed, const char* what)
    {
        std::printf("%s: %s\n", passed ? "ok" : "FAILED", what);
        std::fflush(stdout);
        return passed;
    }

    bool CheckCurrentContext(const cl::Platform& platform, const CurrentWGLContext& gl)
    {
        const bool shares = LumivexCore::PlatformSharesWithGL(platform);
        std::printf("platform %s, cl_khr_gl_sharing %s\n", platform.getInfo<CL_PLATFORM_NAME>().c_str(),
                    shares ? "offered" : "not offered");
        const std::vector<cl_context_properties> properties = LumivexCore::ContextProperties(platform);
        const auto glContext = reinterpret_cast<cl_context_properties>(gl.GLContext());
        const auto deviceContext = reinterpret_cast<cl_context_properties>(gl.DeviceContext());
        return Check(properties.back() == 0, "the property list is zero-terminated") &&
               Check(ValueOf(properties, CL_CONTEXT_PLATFORM) == reinterpret_cast<cl_context_properties>(platform()),
                     "the platform is named") &&
               Check(ValueOf(properties, CL_GL_CONTEXT_KHR) == (shares ? glContext : 0),
                     "CL_GL_CONTEXT_KHR is wglGetCurrentContext() exactly when the platform shares") &&
               Check(ValueOf(properties, CL_WGL_HDC_KHR) == (shares ? deviceContext : 0),
                     "CL_WGL_HDC_KHR is wglGetCurrentDC() exactly when the platform shares");
    }

    // What the platform does with the sharing pairs themselves: the reason the
    // layer names them only for a platform that shares.
    void ReportSharingPairs(const cl::Platform& platform, const CurrentWGLContext& gl)
    {
        const cl_context_properties pairs[] = {CL_GL_CONTEXT_KHR,
                                               reinterpret_cast<cl_context_properties>(gl.GLContext()),
                                               CL_WGL_HDC_KHR,
                                               reinterpret_cast<cl_context_properties>(gl.DeviceContext()),
                                               CL_CONTEXT_PLATFORM,
                                               reinterpret_cast<cl_context_properties>(platform()),
                                               0};
        cl_int status = CL_SUCCESS;
        cl_context context = clCreateContextFromType(pairs, CL_DEVICE_TYPE_CPU, nullptr, nullptr, &status);
        if (context != nullptr)
        {
            std::printf("the platform accepts or ignores the sharing pairs (status %d)\n", status);
            clReleaseContext(context);
        }
        else
            std::printf("the platform refuses the sharing pairs (status %d)\n", status);
    }
}

int main()
{
    try
    {
        std::vector<cl::Platform> platforms;
        cl::Platform::get(&platforms);
        const cl::Platform platform = platforms.front();
        {
            CurrentWGLContext gl;
            if (!Check(gl.IsCurrent(), "a WGL context is current on a hidden window"))
                return 1;
            if (!CheckCurrentContext(platform, gl))
                return 1;
            ReportSharingPairs(platform, gl);
            Lumivex::Context::Initialize(Lumivex::Context::CPU);
            Lumivex::Context::Release();
            Check(true, "Context::Initialize with the WGL context current");
        }
        const std::vector<cl_context_properties> properties = LumivexCore::ContextProperties(platform);
        if (!Check(properties.size() == 3 && properties[0] == CL_CONTEXT_PLATFORM,
                   "without a current context only the platform is named"))
            return 1;
    }
    catch (const cl::Error& error)
    {
        std::printf("FAILED: OpenCL failure in %s (status %d)\n", error.what(), error.err());
        return 1;
    }
    return 0;
}
