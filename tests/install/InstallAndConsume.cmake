# Script mode (see CMakeLists.txt): install, move, consume, check.
include(${CMAKE_CURRENT_LIST_DIR}/../support/ScriptSteps.cmake)

# Runs the example from an empty directory and checks its image; the console
# must say where each kernel source came from.
function(run_example program name origin)
  set(directory ${WORK_DIR}/run-${name})
  file(MAKE_DIRECTORY ${directory})
  run(COMMAND ${program} triangles.png WORKING_DIRECTORY ${directory} OUTPUT printed)
  foreach(kernel RayBuffer Renderer Texture)
    string(REPLACE "@KERNEL@" ${kernel} expected "${origin}")
    expect_in("${printed}" "kernel source \"Lumivex/${kernel}.cl\" from ${expected}" "${name}")
  endforeach()
  run(COMMAND ${CHECKER} ${directory}/triangles.png 320 240 3)
  if(NOT EXISTS ${directory}/renderer.cl_asm)
    message(FATAL_ERROR "${name}: renderer.cl_asm was not written to the working directory")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Install, then move the whole prefix: nothing may depend on where it was installed.
run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/staged)
file(RENAME ${WORK_DIR}/staged ${WORK_DIR}/prefix)
set(prefix ${WORK_DIR}/prefix)

set(expected_files
  ${LIBDIR}/libLumivex.so.${VERSION} ${LIBDIR}/libLumivex.so.1 ${LIBDIR}/libLumivex.so
  include/Lumivex/Lumivex.h
  share/Lumivex/RayBuffer.cl share/Lumivex/Renderer.cl share/Lumivex/Texture.cl
  share/Lumivex/Bounding.conf share/Lumivex/MultiBVH.conf share/Lumivex/MultiBVH_Toplevel.conf
  share/Lumivex/Spatial.conf
  bin/lumivex-render
  ${LIBDIR}/cmake/Lumivex/LumivexConfig.cmake ${LIBDIR}/cmake/Lumivex/LumivexConfigVersion.cmake
  ${LIBDIR}/cmake/Lumivex/LumivexTargets.cmake
  ${LIBDIR}/pkgconfig/lumivex.pc
  share/doc/Lumivex/README.md share/doc/Lumivex/examples/triangles/main.cpp
  share/doc/Lumivex/examples/ambient-occlusion/main.cpp share/doc/Lumivex/examples/lit-scene/main.cpp
  share/doc/Lumivex/examples/path-tracer/main.cpp share/doc/Lumivex/examples/path-tracer/PathTracer.h)
foreach(file IN LISTS expected_files)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
run(COMMAND readelf -d ${prefix}/${LIBDIR}/libLumivex.so.${VERSION} OUTPUT dynamic)
expect_in("${dynamic}" "Library soname: [libLumivex.so.1]" "soname")

# The example through the CMake package, with its kernels from the moved prefix.
run(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/triangles -B ${WORK_DIR}/example -G ${GENERATOR}
            -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release)
run(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/example)
run_example(${WORK_DIR}/example/triangles installed "${prefix}/share/Lumivex/@KERNEL@.cl")

# The installed renderer from an empty directory, every kind with its default
# configuration: the shipped files are found beside the library.
foreach(kind naive spatial bounding multilevel)
  file(MAKE_DIRECTORY ${WORK_DIR}/render-${kind})
  run(COMMAND ${prefix}/bin/lumivex-render --kind ${kind} --size 64x48 --frames 1 --output out.png
      WORKING_DIRECTORY ${WORK_DIR}/render-${kind} OUTPUT printed)
  if(NOT EXISTS ${WORK_DIR}/render-${kind}/out.png)
    message(FATAL_ERROR "lumivex-render --kind ${kind} wrote no image:\n${printed}")
  endif()
endforeach()
expect_in("${printed}" "Lumivex: configuration \"MultiBVH_Toplevel.conf\" from ${prefix}/share/Lumivex/MultiBVH_Toplevel.conf"
          "multilevel's fixed configuration")

# An example that writes a picture, built through the CMake package in
# WORK_DIR/dir and run from an empty directory: it says it wrote the picture,
# which is more than a stub's size.
function(build_and_run_picture_example example dir picture)
  run(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/${example} -B ${WORK_DIR}/${dir} -G ${GENERATOR}
              -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release)
  run(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/${dir})
  file(MAKE_DIRECTORY ${WORK_DIR}/run-${dir})
  run(COMMAND ${WORK_DIR}/${dir}/${example} ${picture} WORKING_DIRECTORY ${WORK_DIR}/run-${dir} OUTPUT printed)
  expect_in("${printed}" "${example}: wrote ${picture}" "${example}")
  file(SIZE ${WORK_DIR}/run-${dir}/${picture} bytes)
  if(bytes LESS 10000)
    message(FATAL_ERROR "${example}: ${picture} is only ${bytes} bytes")
  endif()
endfunction()

# The ray-query example: it finds the installed BVH configuration.
build_and_run_picture_example(ambient-occlusion ao ao.png)
# The lit scene: the renderer's own lights and an emissive instance.
build_and_run_picture_example(lit-scene lit lit.png)

# The path tracer through the CMake package, from an empty directory: one tiny
# frame of a box on a floor, and a clear refusal of a model that is not there.
run(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/path-tracer -B ${WORK_DIR}/path-tracer -G ${GENERATOR}
            -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release)
run(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/path-tracer)
set(tracer_run ${WORK_DIR}/run-path-tracer)
file(WRITE ${tracer_run}/box.obj
     "v -4 0 -4\nv 4 0 -4\nv 4 0 4\nv -4 0 4\nf 1 2 3 4\n"
     "v -1 0 -1\nv 1 0 -1\nv 1 2 -1\nv -1 2 -1\nv -1 0 1\nv 1 0 1\nv 1 2 1\nv -1 2 1\n"
     "f 5 6 7 8\nf 9 12 11 10\nf 5 9 10 6\nf 8 7 11 12\nf 5 8 12 9\nf 6 10 11 7\n")
run(COMMAND ${WORK_DIR}/path-tracer/path-tracer box.obj --size 32x24 --output frame.png
    WORKING_DIRECTORY ${tracer_run} OUTPUT printed)
expect_in("${printed}" "path-tracer: 14 triangles from box.obj" "path-tracer")
expect_in("${printed}" "path-tracer: wrote frame.png (32 x 24, 1 sample per pixel, 3 bounces" "path-tracer")
if(NOT EXISTS ${tracer_run}/frame.png)
  message(FATAL_ERROR "path-tracer wrote no frame.png:\n${printed}")
endif()
execute_process(COMMAND ${WORK_DIR}/path-tracer/path-tracer absent.obj WORKING_DIRECTORY ${tracer_run}
                OUTPUT_VARIABLE printed ERROR_VARIABLE printed RESULT_VARIABLE status)
if(status EQUAL 0)
  message(FATAL_ERROR "path-tracer accepted a model that does not exist")
endif()
expect_in("${printed}" "path-tracer: cannot open \"absent.obj\"" "path-tracer's refusal")

# A later major version is refused by the version file.
file(WRITE ${WORK_DIR}/major/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.16)\nproject(Major NONE)\nfind_package(Lumivex 2 CONFIG QUIET)\n"
     "if(Lumivex_FOUND)\n  message(FATAL_ERROR \"version 2 accepted\")\nendif()\n")
run(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/major -B ${WORK_DIR}/major/build -DCMAKE_PREFIX_PATH=${prefix})

# The same program through pkg-config.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run(COMMAND pkg-config --cflags --libs lumivex OUTPUT flags)
string(STRIP "${flags}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(COMMAND ${CXX} -std=c++17 ${SOURCE_DIR}/examples/triangles/main.cpp -o ${WORK_DIR}/triangles-pkgconfig
            ${flags} -Wl,-rpath,${prefix}/${LIBDIR})
run_example(${WORK_DIR}/triangles-pkgconfig pkgconfig "${prefix}/share/Lumivex/@KERNEL@.cl")

# Without installed kernels the copies built into the library serve.
file(REMOVE ${prefix}/share/Lumivex/RayBuffer.cl ${prefix}/share/Lumivex/Renderer.cl
     ${prefix}/share/Lumivex/Texture.cl)
run_example(${WORK_DIR}/example/triangles builtin "the copy built into the library")
