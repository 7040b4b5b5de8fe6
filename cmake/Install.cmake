# Install rules (cmake --install build --prefix P), in two components so the
# Debian package can split run time from development:
#   Runtime      P/lib/libLumivex.so.MAJOR, P/share/Lumivex/ (kernel sources
#                and example build configuration files), P/bin/lumivex-render,
#                the README under P/share/doc/Lumivex/
#   Development  P/include/Lumivex/Lumivex.h, the libLumivex.so link, the CMake
#                package (find_package(Lumivex CONFIG)) and lumivex.pc
# Everything is placed relative to the prefix, so an installed tree still works
# after it is moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(LUMIVEX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Lumivex)
set(LUMIVEX_DATA_DIR ${CMAKE_INSTALL_DATADIR}/Lumivex)

install(TARGETS Lumivex EXPORT LumivexTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  # Windows: the DLL beside the programs, its import library in lib/
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/Lumivex/Lumivex.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Lumivex
        COMPONENT Development)

file(GLOB lumivex_install_kernels CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Lumivex/*.cl)
file(GLOB lumivex_install_configs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/*.conf)
install(FILES ${lumivex_install_kernels} ${lumivex_install_configs} DESTINATION ${LUMIVEX_DATA_DIR}
        COMPONENT Runtime)
file(GLOB lumivex_install_kernel_parts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Lumivex/Kernels/*.cl)
install(FILES ${lumivex_install_kernel_parts} DESTINATION ${LUMIVEX_DATA_DIR}/Kernels COMPONENT Runtime)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        COMPONENT Development)

if(TARGET lumivex-render)
  # Finds the library in the same prefix wherever the prefix lies.
  file(RELATIVE_PATH lumivex_lib_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(lumivex-render PROPERTIES INSTALL_RPATH "$ORIGIN/${lumivex_lib_from_bin}")
  install(TARGETS lumivex-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
endif()

# CMake package: the imported target Lumivex::Lumivex, its OpenCL dependency
# and a version check that accepts the same major version only.
install(EXPORT LumivexTargets NAMESPACE Lumivex:: DESTINATION ${LUMIVEX_CMAKE_DIR} COMPONENT Development)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/LumivexConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/LumivexConfig.cmake
  INSTALL_DESTINATION ${LUMIVEX_CMAKE_DIR}
  PATH_VARS LUMIVEX_DATA_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/LumivexConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/LumivexConfig.cmake ${CMAKE_BINARY_DIR}/package/LumivexConfigVersion.cmake
        DESTINATION ${LUMIVEX_CMAKE_DIR} COMPONENT Development)

# pkg-config: the prefix is found from the .pc file's own place.
set(LUMIVEX_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH LUMIVEX_PREFIX_FROM_PKGCONFIG ${CMAKE_INSTALL_PREFIX}/${LUMIVEX_PKGCONFIG_DIR}
     ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" LUMIVEX_PREFIX_FROM_PKGCONFIG "${LUMIVEX_PREFIX_FROM_PKGCONFIG}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/lumivex.pc.in ${CMAKE_BINARY_DIR}/package/lumivex.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/lumivex.pc DESTINATION ${LUMIVEX_PKGCONFIG_DIR} COMPONENT Development)
