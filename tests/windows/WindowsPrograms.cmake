# Programs of the windows suite built by the Windows build (cmake/windows/)
# and run under Wine by tests/windows/CrossBuildAndRun.cmake.

# Creates an OpenGL context through WGL and checks the library's context
# properties and Context::Initialize with it current; links the library's
# objects statically to reach the platform layer.
add_executable(wgl_context_check ${CMAKE_CURRENT_LIST_DIR}/WGLContextCheck.cpp)
target_link_libraries(wgl_context_check PRIVATE LumivexStatic opengl32 gdi32 user32)
# Linked statically: the header's declarations must not ask for the DLL's imports.
target_compile_definitions(wgl_context_check PRIVATE LUMIVEX_BUILDING)
