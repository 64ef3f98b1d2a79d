# What `cmake --install` puts on a desktop and what CPack packs into the .deb: the game, its
# asset folder (with the fonts it draws text with, so no system font folder is needed), a menu
# entry, icons in the hicolor sizes and a man page made from --help.
include(GNUInstallDirs)

set(WS_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/whistlestop")

install(TARGETS whistlestop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(DIRECTORY ${WS_ASSET_DIR}/ DESTINATION ${WS_INSTALL_DATADIR} COMPONENT game)

# The faces the game's text uses: DejaVu Sans in its four styles, with its licence.
set(WS_FONT_DIRS /usr/share/fonts/truetype/dejavu)
set(WS_FONT_FILES)
foreach(face DejaVuSans DejaVuSans-Bold DejaVuSans-Oblique DejaVuSans-BoldOblique)
  find_file(WS_FONT_${face} ${face}.ttf PATHS ${WS_FONT_DIRS} NO_DEFAULT_PATH)
  if(NOT WS_FONT_${face})
    message(FATAL_ERROR "${face}.ttf not found in ${WS_FONT_DIRS}: install fonts-dejavu-core and "
                        "fonts-dejavu-extra (scripts/setup does)")
  endif()
  list(APPEND WS_FONT_FILES ${WS_FONT_${face}})
endforeach()
install(FILES ${WS_FONT_FILES} DESTINATION ${WS_INSTALL_DATADIR}/fonts COMPONENT game)
if(EXISTS /usr/share/doc/fonts-dejavu-core/copyright)
  install(FILES /usr/share/doc/fonts-dejavu-core/copyright DESTINATION ${WS_INSTALL_DATADIR}/fonts
          RENAME LICENSE-DejaVu COMPONENT game)
endif()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/whistlestop.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${WS_ASSET_DIR}/icons/whistlestop-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME whistlestop.png COMPONENT game)
endforeach()

# The man page is the game's own --help (options, keys, environment, files), in section 6.
find_program(WS_HELP2MAN help2man)
if(NOT WS_HELP2MAN)
  message(FATAL_ERROR "help2man not found: the man page is made with it (scripts/setup installs it)")
endif()
set(WS_MANPAGE ${CMAKE_BINARY_DIR}/whistlestop.6)
add_custom_command(
  OUTPUT ${WS_MANPAGE}.gz
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          ${WS_HELP2MAN} --no-info --no-discard-stderr --section 6
          --name "drive a little train from station to station"
          --output ${WS_MANPAGE} $<TARGET_FILE:whistlestop>
  COMMAND gzip -9nf ${WS_MANPAGE}
  DEPENDS whistlestop
  COMMENT "Man page from whistlestop --help")
add_custom_target(whistlestop_manpage ALL DEPENDS ${WS_MANPAGE}.gz)
install(FILES ${WS_MANPAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)

# The .deb: `cpack -G DEB` in the build folder (or `make package`); dependencies come from the
# libraries the executable links (dpkg-shlibdeps), plus what it starts at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME whistlestop)
set(CPACK_PACKAGE_VENDOR "Whistlestop developers")
set(CPACK_PACKAGE_CONTACT "Whistlestop developers <whistlestop@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small 3D train-driving game")
set(CPACK_PACKAGE_DESCRIPTION "Pick a train and a level, drive from station to station with the \
throttle, let the passengers walk off and board, beat the countdown and stay clear of road traffic \
and water.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libGL is loaded at run time (by SDL and libepoxy), so the scan cannot see it. The GL driver the
# window renders with, and the browser opener for links, are recommended.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
