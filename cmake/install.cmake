# Installs the game as a desktop finds it: the program where Debian keeps
# games, its desktop entry, AppStream metainfo and hicolor icons.
include(GNUInstallDirs)

# The installed files are named after the desktop id (PENNAVEL_DESKTOP_ID,
# set in the top-level CMakeLists.txt and configured into the program).
set(pennavel_entry ${PROJECT_SOURCE_DIR}/assets/${PENNAVEL_DESKTOP_ID}.desktop)
set(pennavel_metainfo ${PROJECT_SOURCE_DIR}/assets/${PENNAVEL_DESKTOP_ID}.metainfo.xml)
foreach(f ${pennavel_entry} ${pennavel_metainfo})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: the desktop files are named after the desktop id")
  endif()
endforeach()

# games/ beside bin/: /usr/games under the /usr prefix.
cmake_path(SET PENNAVEL_INSTALL_GAMESDIR NORMALIZE "${CMAKE_INSTALL_BINDIR}/../games")
set(pennavel_icondir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

install(TARGETS pennavel RUNTIME DESTINATION ${PENNAVEL_INSTALL_GAMESDIR})
# A stripped install (`--strip`, and the package) runs strip, which keeps the
# compiler's notes in .comment; Debian's packages leave them out too.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${PENNAVEL_INSTALL_GAMESDIR}/pennavel\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${pennavel_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pennavel_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
include(${CMAKE_CURRENT_LIST_DIR}/docs.cmake)

# The window icon as it is, and the icon at every other size by the script
# that draws it: drawn for itself at 16, 22, 24 and 48, the 32 px one with each
# pixel repeated at whole multiples. Pixel art stays crisp.
install(FILES ${PROJECT_SOURCE_DIR}/assets/icon.png DESTINATION ${pennavel_icondir}/32x32/apps
  RENAME ${PENNAVEL_DESKTOP_ID}.png)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(pennavel_icons "")
foreach(size 16 22 24 48 64 128 256)
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${PENNAVEL_DESKTOP_ID}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/assets/draw_images.py --icon ${size} ${icon}
    DEPENDS ${PROJECT_SOURCE_DIR}/assets/draw_images.py
    COMMENT "Drawing the ${size} px icon")
  install(FILES ${icon} DESTINATION ${pennavel_icondir}/${size}x${size}/apps)
  list(APPEND pennavel_icons ${icon})
endforeach()
add_custom_target(pennavel_icons ALL DEPENDS ${pennavel_icons})
