# Script mode: link kernel sources, *.conf files and Data/ from SOURCE_DIR into RUNTIME_DIR.
file(GLOB kernels RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/Lumivex/*.cl ${SOURCE_DIR}/Lumivex/Kernels/*.cl)
file(GLOB configs RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.conf)
file(MAKE_DIRECTORY ${RUNTIME_DIR}/Lumivex/Kernels)
foreach(item IN LISTS kernels configs)
  file(CREATE_LINK ${SOURCE_DIR}/${item} ${RUNTIME_DIR}/${item} SYMBOLIC)
endforeach()
# A kernel part removed from the sources goes from here too: the library would
# still find its link.
file(GLOB staged_parts RELATIVE ${RUNTIME_DIR} ${RUNTIME_DIR}/Lumivex/Kernels/*.cl)
foreach(item IN LISTS staged_parts)
  if(NOT EXISTS ${SOURCE_DIR}/${item})
    file(REMOVE ${RUNTIME_DIR}/${item})
  endif()
endforeach()
if(EXISTS ${SOURCE_DIR}/Data AND NOT EXISTS ${RUNTIME_DIR}/Data)
  file(CREATE_LINK ${SOURCE_DIR}/Data ${RUNTIME_DIR}/Data SYMBOLIC)
endif()
