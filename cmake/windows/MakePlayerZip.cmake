# Script mode (PlayerZip.cmake): stages the player's folder in STAGE and zips it
# into ZIP. The DLLs are the game libraries' built in DEPS; the C and C++
# runtimes are linked into each binary, so Windows' own DLLs and an OpenCL
# driver's OpenCL.dll are all the rest.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(GLOB dlls ${DEPS}/bin/*.dll)
if(NOT dlls)
  message(FATAL_ERROR "no DLLs in ${DEPS}/bin (tools/windows/game-deps.sh builds them)")
endif()
foreach(binary ${VIEWER} ${LIBRARY} ${dlls})
  get_filename_component(name ${binary} NAME)
  execute_process(COMMAND ${STRIP} --strip-unneeded -o ${STAGE}/${name} ${binary} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${STRIP} failed on ${binary}")
  endif()
endforeach()

file(COPY ${SOURCE_DIR}/Data DESTINATION ${STAGE})
file(GLOB configs ${SOURCE_DIR}/*.conf)
file(COPY ${configs} DESTINATION ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/Lumivex)
file(GLOB kernels ${SOURCE_DIR}/Lumivex/*.cl)
file(COPY ${kernels} ${SOURCE_DIR}/Lumivex/Kernels DESTINATION ${STAGE}/Lumivex FILES_MATCHING PATTERN "*.cl")

# Text files with Windows line ends, so Notepad shows them as written.
file(READ ${SOURCE_DIR}/cmake/windows/player/README.txt readme)
file(READ ${DEPS}/share/licenses/SOURCES sources)
string(REPLACE "@SOURCES@" "${sources}" readme "${readme}")
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE ${STAGE}/README.txt "${readme}")
file(COPY ${DEPS}/share/licenses/ DESTINATION ${STAGE}/licenses PATTERN SOURCES EXCLUDE)

get_filename_component(stage_parent ${STAGE} DIRECTORY)
get_filename_component(stage_name ${STAGE} NAME)
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${stage_name}
                WORKING_DIRECTORY ${stage_parent} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write ${ZIP}")
endif()
