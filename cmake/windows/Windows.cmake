# The Windows build, included from the top-level CMakeLists.txt under the
# MinGW-w64 toolchain (cmake/toolchains/): the library as Lumivex.dll with its
# import library, the triangles example, a WGL check program for the tests,
# install rules and the zip for Windows users; with LUMIVEX_WINDOWS_DEPS, the
# game and its zip for players too.
include(GNUInstallDirs)

# Headers of the build machine that this build needs (the Khronos OpenCL
# headers, stb) come in through a folder of their own each, holding only that
# header folder: the folder they live in also holds glibc's headers.
set(LUMIVEX_HOST_HEADERS /usr/include CACHE PATH "Folder holding the Khronos headers (CL/) and stb (stb/)")
function(lumivex_header_folder name out)
  if(NOT EXISTS ${LUMIVEX_HOST_HEADERS}/${name})
    message(FATAL_ERROR "${LUMIVEX_HOST_HEADERS}/${name} not found (LUMIVEX_HOST_HEADERS)")
  endif()
  set(folder ${CMAKE_BINARY_DIR}/header-folders/${name})
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${LUMIVEX_HOST_HEADERS}/${name} ${folder}/${name} SYMBOLIC)
  set(${out} ${folder} PARENT_SCOPE)
endfunction()
lumivex_header_folder(CL lumivex_khronos_headers)
lumivex_header_folder(stb lumivex_stb_headers)

# OpenCL.dll through an import library made from the list of entry points the
# library calls, so the build needs no Windows OpenCL SDK.
find_program(LUMIVEX_DLLTOOL NAMES x86_64-w64-mingw32-dlltool REQUIRED)
set(lumivex_opencl_def ${CMAKE_SOURCE_DIR}/cmake/windows/OpenCL.def)
set(lumivex_opencl_import ${CMAKE_BINARY_DIR}/opencl-import/libOpenCL.dll.a)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/opencl-import)
execute_process(COMMAND ${LUMIVEX_DLLTOOL} --input-def ${lumivex_opencl_def} --dllname OpenCL.dll
                        --output-lib ${lumivex_opencl_import}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${LUMIVEX_DLLTOOL} could not make the OpenCL import library")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lumivex_opencl_def})
set(OpenCL_INCLUDE_DIR ${lumivex_khronos_headers} CACHE PATH "Khronos OpenCL headers")
set(OpenCL_LIBRARY ${lumivex_opencl_import} CACHE FILEPATH "OpenCL import library")

add_subdirectory(${CMAKE_SOURCE_DIR}/Lumivex ${CMAKE_BINARY_DIR}/Lumivex)
# Lumivex.dll, as Windows names its DLLs; the import library stays libLumivex.dll.a.
set_target_properties(Lumivex PROPERTIES PREFIX "")

# The example, installed with the library so a Windows user can run it at once.
add_executable(triangles ${CMAKE_SOURCE_DIR}/examples/triangles/main.cpp)
target_include_directories(triangles PRIVATE ${lumivex_stb_headers})
target_link_libraries(triangles PRIVATE Lumivex)
install(TARGETS triangles RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)

# The game, against its libraries built for Windows by tools/windows/game-deps.sh.
set(LUMIVEX_WINDOWS_DEPS "" CACHE PATH "Prefix of the game's libraries for Windows; empty: the library only")
if(LUMIVEX_WINDOWS_DEPS)
  if(NOT EXISTS ${LUMIVEX_WINDOWS_DEPS}/.stamp)
    message(FATAL_ERROR "${LUMIVEX_WINDOWS_DEPS} is no finished prefix of tools/windows/game-deps.sh")
  endif()
  list(APPEND CMAKE_FIND_ROOT_PATH ${LUMIVEX_WINDOWS_DEPS})
  set(ENV{PKG_CONFIG_LIBDIR} ${LUMIVEX_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  # Assimp's package names zlib and minizip bare (-lz, -lminizip).
  link_directories(${LUMIVEX_WINDOWS_DEPS}/lib)
  add_subdirectory(${CMAKE_SOURCE_DIR}/viewer ${CMAKE_BINARY_DIR}/viewer)
  include(${CMAKE_SOURCE_DIR}/cmake/windows/PlayerZip.cmake)
endif()

if(LUMIVEX_BUILD_TESTS)
  include(${CMAKE_SOURCE_DIR}/tests/windows/WindowsPrograms.cmake)
endif()

include(${CMAKE_SOURCE_DIR}/cmake/Install.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/windows/PackageZip.cmake)
