# The library looks for its kernel sources in the working directory, then in
# the installed share directory next to its own lib directory, then in the
# copies compiled into it here. Included from Lumivex/CMakeLists.txt.
include(GNUInstallDirs)

# The entry files and the parts they include (Lumivex/Kernels/).
file(GLOB lumivex_kernels RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Lumivex/*.cl
     ${CMAKE_SOURCE_DIR}/Lumivex/Kernels/*.cl)
# The shipped build configuration files are found the same way, so that the
# library's fixed names ("MultiBVH.conf", "MultiBVH_Toplevel.conf") work from
# any directory.
list(APPEND lumivex_kernels Bounding.conf MultiBVH.conf MultiBVH_Toplevel.conf Spatial.conf)
set(lumivex_embedded ${CMAKE_CURRENT_BINARY_DIR}/EmbeddedKernels.cpp)
list(TRANSFORM lumivex_kernels PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE lumivex_kernel_files)
string(REPLACE ";" "|" lumivex_kernel_list "${lumivex_kernels}")
add_custom_command(
  OUTPUT ${lumivex_embedded}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} "-DKERNELS=${lumivex_kernel_list}"
          -DOUTPUT=${lumivex_embedded} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedKernels.cmake
  DEPENDS ${lumivex_kernel_files} ${CMAKE_SOURCE_DIR}/cmake/EmbedKernels.cmake
  COMMENT "Compiling the kernel sources into the library"
  VERBATIM)
target_sources(LumivexObjects PRIVATE ${lumivex_embedded})

# Where the installed kernels sit, relative to the installed library's
# directory: a prefix moved elsewhere as a whole still finds them.
set(LUMIVEX_KERNEL_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/Lumivex)
# A DLL is installed beside the programs, in bin/.
if(WIN32)
  set(lumivex_installed_library_dir ${CMAKE_INSTALL_FULL_BINDIR})
else()
  set(lumivex_installed_library_dir ${CMAKE_INSTALL_FULL_LIBDIR})
endif()
file(RELATIVE_PATH lumivex_kernels_from_library ${lumivex_installed_library_dir}
     ${CMAKE_INSTALL_FULL_DATADIR}/Lumivex)
target_compile_definitions(LumivexObjects PRIVATE LUMIVEX_KERNELS_FROM_LIBRARY="${lumivex_kernels_from_library}")
target_link_libraries(LumivexObjects PUBLIC ${CMAKE_DL_LIBS})
