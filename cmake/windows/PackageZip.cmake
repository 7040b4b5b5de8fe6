# The zip for Windows users (cpack in the Windows build directory):
#   Lumivex-VERSION-win64.zip
#     bin/Lumivex.dll, bin/triangles.exe
#     lib/libLumivex.dll.a, lib/cmake/Lumivex/, lib/pkgconfig/lumivex.pc
#     include/Lumivex/Lumivex.h
#     share/Lumivex/ (kernel sources, example build configuration files)
#     share/doc/Lumivex/ (README, examples/)
set(CPACK_PACKAGE_NAME Lumivex)
set(CPACK_PACKAGE_VENDOR "Lumivex developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ray traces triangle scenes with OpenCL")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Lumivex-${PROJECT_VERSION}-win64)
set(CPACK_GENERATOR ZIP)
set(CPACK_COMPONENTS_ALL Runtime Development)
include(CPack)
