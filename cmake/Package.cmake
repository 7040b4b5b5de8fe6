# Debian packages through CPack (tools/package-deb.sh builds them):
#   liblumivex1     the library, its kernel sources, example configuration
#                   files, lumivex-render and the README
#   liblumivex-dev  the header, the CMake package, lumivex.pc and the example
# Library dependencies of liblumivex1 come from dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME lumivex)
set(CPACK_PACKAGE_VENDOR "Lumivex developers")
set(CPACK_PACKAGE_CONTACT "Lumivex developers <lumivex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ray traces triangle scenes with OpenCL")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME liblumivex${PROJECT_VERSION_MAJOR})
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Ray traces triangle scenes with OpenCL: nodes and instances, a texture atlas,
primary rays, render targets and acceleration structures (BVH, KD-tree,
two-level BVH). Holds the shared library, its OpenCL kernel sources,
example build configuration files and the lumivex-render tool.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# An OpenCL driver to run the kernels on; PoCL runs them on the processor.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "pocl-opencl-icd | opencl-icd")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/Lumivex)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME liblumivex-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Development files of Lumivex: the public header, the CMake package
(find_package(Lumivex)), lumivex.pc for pkg-config and an example program.")
# The CMake package asks for OpenCL, and callers catch cl::Error through the
# Khronos C++ wrapper header.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "liblumivex${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION}), ocl-icd-opencl-dev, opencl-clhpp-headers")

include(CPack)
