# cmake --install BUILD [--prefix DIR]: the game, its data, menu entry, icons, metadata and man
# page (component "game", the package brawler), and the tools with their man pages (component
# "tools", the package brawler-tools). The Debian packages are made from these rules alone
# (cmake/package.cmake).

# A program of the tools package: its install rule and its man page, section 1.
#   brawler_tool(NAME "what it does, for the man page's NAME line")
set(BRAWLER_TOOLS)
macro(brawler_tool name summary)
  list(APPEND BRAWLER_TOOLS ${name})
  set(BRAWLER_MAN_SUMMARY_${name} "${summary}")
endmacro()
brawler_tool(vekdoc "make, open and read the game's enciphered configuration documents")
brawler_tool(scenecheck "check the game's scene and template files")
brawler_tool(promo-server "serve a folder on 127.0.0.1 as the game's promotion server")

install(TARGETS brawler RUNTIME DESTINATION ${BRAWLER_INSTALL_GAMEDIR} COMPONENT game)
install(TARGETS ${BRAWLER_TOOLS} RUNTIME DESTINATION ${BRAWLER_INSTALL_TOOLSDIR} COMPONENT tools)

# The data: the committed assets (the plain documents, the level descriptions and the scenes'
# base files are build inputs, the READMEs are for developers), the pass-phrase setting the game
# opens its packaged documents with, and what the build makes from the inputs
# (tools/CMakeLists.txt: the enciphered documents, the scenes built from their levels).
set(brawler_install_excludes PATTERN source EXCLUDE PATTERN levels EXCLUDE PATTERN README.md EXCLUDE)
foreach(scene ${BRAWLER_GENERATED_SCENES})
  list(APPEND brawler_install_excludes PATTERN ${scene}.json EXCLUDE)
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${BRAWLER_INSTALL_DATADIR}
        COMPONENT game
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        ${brawler_install_excludes})
install(FILES ${CMAKE_SOURCE_DIR}/config/cipher-passphrase
        DESTINATION ${BRAWLER_INSTALL_DATADIR}/config COMPONENT game)

# Menu entry, icons and AppStream metadata where the freedesktop rules put them.
install(FILES ${CMAKE_SOURCE_DIR}/dist/brawler.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
foreach(size ${BRAWLER_ICON_SIZES})
  install(FILES ${BRAWLER_ICON_DIR}/${size}/brawler.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT game)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/dist/com.brawlerstudio.brawler.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)

# Man pages, made at build by help2man from each program's --help and --version (so they say what
# the program says), with the sections --help has no room for from dist/man/NAME.h2m.
option(BRAWLER_MAN_PAGES "Make and install the man pages (needs help2man)" ON)
if(BRAWLER_MAN_PAGES)
  find_program(HELP2MAN help2man)
  if(NOT HELP2MAN)
    message(FATAL_ERROR "help2man not found (scripts/install-deps installs it); "
                        "-DBRAWLER_MAN_PAGES=OFF builds without the man pages")
  endif()
  set(man_outputs)
  function(brawler_man_page target section summary component)
    set(output ${CMAKE_BINARY_DIR}/man/${target}.${section}.gz)
    set(include ${CMAKE_SOURCE_DIR}/dist/man/${target}.h2m)
    if(NOT EXISTS ${include})
      set(include "")
    endif()
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -D HELP2MAN=${HELP2MAN} -D PROGRAM=$<TARGET_FILE:${target}>
              -D NAME=${target} -D SECTION=${section} -D SUMMARY=${summary} -D INCLUDE=${include}
              -D DATA_DIR=${BRAWLER_FULL_DATADIR}
              -D OUTPUT=${output} -P ${CMAKE_SOURCE_DIR}/cmake/man_page.cmake
      DEPENDS ${target} ${include} ${CMAKE_SOURCE_DIR}/cmake/man_page.cmake
      COMMENT "Making the man page ${target}.${section}" VERBATIM)
    if(section STREQUAL "6")
      set(dir ${CMAKE_INSTALL_MANDIR}/man6)
    else()
      set(dir ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
    install(FILES ${output} DESTINATION ${dir} COMPONENT ${component})
    set(man_outputs ${man_outputs} ${output} PARENT_SCOPE)
  endfunction()
  brawler_man_page(brawler 6 "a single-player 3D action game" game)
  foreach(tool ${BRAWLER_TOOLS})
    brawler_man_page(${tool} 1 "${BRAWLER_MAN_SUMMARY_${tool}}" tools)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_outputs})
endif()

# make uninstall: takes out what the last cmake --install of this build put in place.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -D MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  VERBATIM)

include(cmake/package.cmake)
