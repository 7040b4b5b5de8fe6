# Links the run-time files of the repository into the build directory on
# every build, so edited kernels and configuration files take effect without
# a reconfigure and new ones appear without one.
add_custom_target(runtime ALL
  COMMAND ${CMAKE_COMMAND}
          -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DRUNTIME_DIR=${LUMIVEX_RUNTIME_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/StageRuntime.cmake
  COMMENT "Staging the run-time directory in ${LUMIVEX_RUNTIME_DIR}"
  VERBATIM)
