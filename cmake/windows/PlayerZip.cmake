# The game's zip for Windows players (target player_zip; tools/windows/build-game.sh):
#   viewer-VERSION-win64.zip
#     viewer.exe, Lumivex.dll and the DLLs of the game's libraries, stripped
#     Data/, the build configuration files (*.conf), Lumivex/ (kernel sources)
#     README.txt, licenses/ (each library's licence, the source tarballs' names)
set(LUMIVEX_PLAYER_ZIP ${CMAKE_BINARY_DIR}/viewer-${PROJECT_VERSION}-win64.zip)
find_program(LUMIVEX_MINGW_STRIP NAMES x86_64-w64-mingw32-strip REQUIRED)
add_custom_target(player_zip
  COMMAND ${CMAKE_COMMAND}
          -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DDEPS=${LUMIVEX_WINDOWS_DEPS}
          -DSTRIP=${LUMIVEX_MINGW_STRIP}
          -DVIEWER=$<TARGET_FILE:viewer>
          -DLIBRARY=$<TARGET_FILE:Lumivex>
          -DSTAGE=${CMAKE_BINARY_DIR}/player/viewer-${PROJECT_VERSION}-win64
          -DZIP=${LUMIVEX_PLAYER_ZIP}
          -P ${CMAKE_CURRENT_LIST_DIR}/MakePlayerZip.cmake
  DEPENDS viewer Lumivex
  COMMENT "Packing ${LUMIVEX_PLAYER_ZIP}"
  VERBATIM)
