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
  share/doc/Lumivex/examples/ambient-occlusion/main.cpp)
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

# The ray-query example through the CMake package, from an empty directory: it
# finds the installed BVH configuration and writes its picture.
run(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/ambient-occlusion -B ${WORK_DIR}/ao -G ${GENERATOR}
            -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release)
run(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/ao)
file(MAKE_DIRECTORY ${WORK_DIR}/run-ao)
run(COMMAND ${WORK_DIR}/ao/ambient-occlusion ao.png WORKING_DIRECTORY ${WORK_DIR}/run-ao OUTPUT printed)
expect_in("${printed}" "ambient-occlusion: wrote ao.png" "ambient-occlusion")
file(SIZE ${WORK_DIR}/run-ao/ao.png ao_bytes)
if(ao_bytes LESS 10000)
  message(FATAL_ERROR "ambient-occlusion: ao.png is only ${ao_bytes} bytes")
endif()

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
