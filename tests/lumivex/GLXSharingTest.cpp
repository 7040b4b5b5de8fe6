// The platform layer with an OpenGL context current, as the game initialises
// the library. Needs an X display (the test script provides Xvfb).

#include "LumivexTestEnvironment.h"
#include "../support/CiSkip.h"

#include "Lumivex/Context/GLSharing.h"

#include <CL/cl_gl.h>
#include <GL/glx.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
    // A current GLX context on a 1 × 1 pbuffer for the test's lifetime.
    class CurrentGLContext
    {
    public:
        // Each step that fails returns early and leaves mCurrent false, so the caller asks
        // IsCurrent() instead of catching an exception.
        CurrentGLContext()
        {
            mDisplay = XOpenDisplay(nullptr);
            if (mDisplay == nullptr)
                return;
            const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
            int count = 0;
            GLXFBConfig* configs = glXChooseFBConfig(mDisplay, DefaultScreen(mDisplay), attributes, &count);
            if (configs == nullptr || count == 0)
                return;
            const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
            mPbuffer = glXCreatePbuffer(mDisplay, configs[0], size);
            mContext = glXCreateNewContext(mDisplay, configs[0], GLX_RGBA_TYPE, nullptr, True);
            // The array is released only after the pbuffer and the context have been created from
            // its first entry.
            XFree(configs);
            mCurrent = mContext != nullptr && glXMakeContextCurrent(mDisplay, mPbuffer, mPbuffer, mContext);
        }
        ~CurrentGLContext()
        {
            if (mDisplay == nullptr)
                return;
            // Unbinds first, because GLX puts off destroying a context while it is current. The
            // display closes last, as the calls before it need it. Members still null or 0 are
            // passed over, which covers a constructor that returned early.
            glXMakeContextCurrent(mDisplay, None, None, nullptr);
            if (mContext != nullptr)
                glXDestroyContext(mDisplay, mContext);
            if (mPbuffer != 0)
                glXDestroyPbuffer(mDisplay, mPbuffer);
            XCloseDisplay(mDisplay);
        }
        bool IsCurrent() const { return mCurrent; }

    private:
        Display* mDisplay = nullptr;
        GLXPbuffer mPbuffer = 0;
        GLXContext mContext = nullptr;
        bool mCurrent = false;
    };

    // The list is key, value, key, value and a closing 0. Stepping by two keeps a value from being
    // taken for a key, and the bound leaves out the terminator: with three entries only index 0 is
    // looked at.
    bool HasProperty(const std::vector<cl_context_properties>& list, cl_context_properties key)
    {
        for (size_t i = 0; i + 1 < list.size(); i += 2)
            if (list[i] == key)
                return true;
        return false;
    }
}

// Sharing properties are named only when the platform can share: a platform
// without cl_khr_gl_sharing would refuse them and no context would exist.
TEST(GLXSharing, PropertiesFollowThePlatformWithAContextCurrent)
{
    // Must be current before ContextProperties is called, which looks for it. Being declared
    // first, it also outlives the cl::Context built below from its handles.
    CurrentGLContext gl;
    if (!gl.IsCurrent())
        SKIP_OUTSIDE_CI("no X display with GLX pbuffers");

    std::vector<cl::Platform> platforms;
    cl::Platform::get(&platforms);
    const bool shares = platforms.front().getInfo<CL_PLATFORM_EXTENSIONS>().find("cl_khr_gl_sharing") !=
                        std::string::npos;
    const std::vector<cl_context_properties> properties = LumivexCore::ContextProperties(platforms.front());

    EXPECT_EQ(properties.back(), 0) << "zero-terminated";
    EXPECT_TRUE(HasProperty(properties, CL_CONTEXT_PLATFORM));
    // Compared with shares rather than expected true, so the test holds on both kinds of platform:
    // the key must be present where sharing is offered and absent where it is not.
    EXPECT_EQ(HasProperty(properties, CL_GL_CONTEXT_KHR), shares);
    EXPECT_EQ(HasProperty(properties, CL_GLX_DISPLAY_KHR), shares);

    // The list builds a context on this platform.
    cl::Context context(CL_DEVICE_TYPE_CPU, properties.data());
    EXPECT_FALSE(context.getInfo<CL_CONTEXT_DEVICES>().empty());
}

// Relies on no GLX context being current; the test above unbinds its own when it ends.
TEST(GLXSharing, WithoutACurrentContextOnlyThePlatformIsNamed)
{
    std::vector<cl::Platform> platforms;
    cl::Platform::get(&platforms);
    const std::vector<cl_context_properties> properties = LumivexCore::ContextProperties(platforms.front());
    // One key, its value and the terminating 0. It is an ASSERT because the entries are indexed
    // next.
    ASSERT_EQ(properties.size(), 3u);
    EXPECT_EQ(properties[0], CL_CONTEXT_PLATFORM);
    EXPECT_EQ(properties[1], reinterpret_cast<cl_context_properties>(platforms.front()()));
}
