# Script mode (see CMakeLists.txt): cross-build, consume the zip, run under
# Wine, compare with this platform's image, check WGL.

include(${CMAKE_CURRENT_LIST_DIR}/../support/ScriptSteps.cmake)

function(seconds_since start out)
  string(TIMESTAMP now "%s" UTC)
  math(EXPR elapsed "${now} - ${start}")
  set(${out} ${elapsed} PARENT_SCOPE)
endfunction()

# What the suite needs of the machine; tools/test.sh installs the packages.
find_program(MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(MINGW_DLLTOOL x86_64-w64-mingw32-dlltool)
find_program(WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(WINESERVER NAMES wineserver PATHS /usr/lib/wine)
set(missing "")
foreach(tool MINGW_CXX MINGW_DLLTOOL WINE WINESERVER)
  if(NOT ${tool})
    string(APPEND missing " ${tool}")
  endif()
endforeach()
if(NOT DEFINED ENV{DISPLAY} OR "$ENV{DISPLAY}" STREQUAL "")
  string(APPEND missing " an X display (DISPLAY)")
endif()
if(missing)
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "missing:${missing} (CI=true: the CI machine must provide them; tools/test.sh installs "
                        "g++-mingw-w64-x86-64 and wine64)")
  endif()
  message("windows suite skipped: missing${missing}")
  return()
endif()

# Cross-build the library, the example, the game and both zips.
set(windows_build ${WORK_DIR}/build-windows)
set(launcher "")
if(LAUNCHER)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER} -DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER})
endif()
string(TIMESTAMP start "%s" UTC)
run(COMMAND bash ${SOURCE_DIR}/tools/windows/build-game.sh ${windows_build} ${launcher} OUTPUT printed)
string(REGEX MATCHALL "game-deps: [^\n]*" chain "${printed}")
string(REPLACE ";" "\n" chain "${chain}")
message("${chain}")
seconds_since(${start} elapsed)
message("cross-build: ${elapsed} s")

# Unpack the zip and build the example against it, as a Windows user would
# (with the same OpenCL import library and header folders as the build).
set(zip_root ${WORK_DIR}/unpacked/Lumivex-${VERSION}-win64)
file(REMOVE_RECURSE ${WORK_DIR}/unpacked ${WORK_DIR}/example)
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
run(COMMAND ${CMAKE_COMMAND} -E tar xf ${windows_build}/Lumivex-${VERSION}-win64.zip
    WORKING_DIRECTORY ${WORK_DIR}/unpacked)
run(COMMAND ${CMAKE_COMMAND} -E tar tf ${windows_build}/Lumivex-${VERSION}-win64.zip OUTPUT listing)
foreach(file bin/Lumivex.dll bin/triangles.exe lib/libLumivex.dll.a include/Lumivex/Lumivex.h
             share/Lumivex/Renderer.cl share/Lumivex/MultiBVH.conf lib/cmake/Lumivex/LumivexConfig.cmake
             share/doc/Lumivex/README.md)
  expect_in("${listing}" "Lumivex-${VERSION}-win64/${file}" "zip contents")
endforeach()
run(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/triangles -B ${WORK_DIR}/example
            --toolchain ${SOURCE_DIR}/cmake/toolchains/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
            -DLumivex_DIR=${zip_root}/lib/cmake/Lumivex
            -DOpenCL_INCLUDE_DIR=${windows_build}/header-folders/CL
            -DOpenCL_LIBRARY=${windows_build}/opencl-import/libOpenCL.dll.a
            -DSTB_INCLUDE_DIR=${windows_build}/header-folders/stb)
run(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/example)

# Wine with a prefix of its own inside the build tree; no installer dialogs
# for Mono or Gecko, which nothing here needs.
set(ENV{WINEPREFIX} ${WORK_DIR}/wine-prefix)
set(ENV{WINEARCH} win64)
set(ENV{WINEDEBUG} -all)
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
if(NOT EXISTS ${WORK_DIR}/wine-prefix/system.reg)
  string(TIMESTAMP start "%s" UTC)
  run(COMMAND ${WINE} wineboot --init)
  seconds_since(${start} elapsed)
  message("Wine prefix created: ${elapsed} s")
endif()
# Lumivex.dll is found through the search path, where a user would install it.
string(REPLACE "/" "\\" zip_bin "Z:${zip_root}/bin")
set(ENV{WINEPATH} "${zip_bin}")

# This platform's image, from an empty directory.
file(REMOVE_RECURSE ${WORK_DIR}/run-linux ${WORK_DIR}/run-wine ${WORK_DIR}/run-zip)
file(MAKE_DIRECTORY ${WORK_DIR}/run-linux ${WORK_DIR}/run-wine ${WORK_DIR}/run-zip)
run(COMMAND ${REFERENCE} triangles.png WORKING_DIRECTORY ${WORK_DIR}/run-linux)
run(COMMAND ${CHECKER} ${WORK_DIR}/run-linux/triangles.png 320 240 3)

# The user's build and the zip's own program under Wine: the kernels from the
# unpacked zip beside the DLL, the same image.
foreach(program example/triangles.exe:run-wine unpacked/Lumivex-${VERSION}-win64/bin/triangles.exe:run-zip)
  string(REPLACE ":" ";" program "${program}")
  list(GET program 0 exe)
  list(GET program 1 directory)
  string(TIMESTAMP start "%s" UTC)
  run(COMMAND ${WINE} ${WORK_DIR}/${exe} triangles.png WORKING_DIRECTORY ${WORK_DIR}/${directory} OUTPUT printed)
  seconds_since(${start} elapsed)
  message("${exe} under Wine (${elapsed} s):\n${printed}")
  expect_in("${printed}" "triangles: wrote triangles.png" "${exe}")
  foreach(kernel RayBuffer Renderer Texture)
    expect_in("${printed}" "kernel source \"Lumivex/${kernel}.cl\" from Z:" "${exe}")
    expect_in("${printed}" "\\share\\Lumivex\\${kernel}.cl" "${exe}")
  endforeach()
  run(COMMAND ${COMPARE} ${WORK_DIR}/run-linux/triangles.png ${WORK_DIR}/${directory}/triangles.png OUTPUT compared)
  message("${exe}: ${compared}")
endforeach()

# The WGL layer with an OpenGL context current on a hidden window.
run(COMMAND ${WINE} ${windows_build}/wgl_context_check.exe OUTPUT printed)
message("wgl_context_check under Wine:\n${printed}")

# Wine's server of this prefix exits once its programs are gone; wait for it.
execute_process(COMMAND ${WINESERVER} -w)
