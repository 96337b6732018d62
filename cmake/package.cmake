# cpack -G DEB: the Debian packages brawler (component "game") and brawler-tools ("tools"), made
# from the install rules. Configure with -DCMAKE_INSTALL_PREFIX=/usr and the games layout
# (make package does); the binaries are stripped and their debug symbols go to -dbgsym packages.

set(BRAWLER_MAINTAINER "The brawler developers <brawler@brawlerstudio.com>" CACHE STRING
    "The packages' Maintainer field")

# Each package's /usr/share/doc/<package>: the copyright file and the changelog, gzipped as
# Debian wants it.
set(BRAWLER_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${BRAWLER_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${CMAKE_SOURCE_DIR}/dist/changelog
          ${BRAWLER_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/changelog VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${BRAWLER_CHANGELOG})
foreach(pair "game;brawler" "tools;brawler-tools")
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${BRAWLER_CHANGELOG}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brawler)
set(CPACK_PACKAGE_VENDOR "the brawler developers")
set(CPACK_PACKAGE_CONTACT "${BRAWLER_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "${BRAWLER_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${BRAWLER_HOMEPAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# Not CPACK_STRIP_FILES: the debug-symbol packages are split from the unstripped programs, which
# strips them.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE brawler)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME brawler)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# The fonts the game asks fontconfig for: DejaVu Sans for every text, WenQuanYi Micro Hei for the
# letters DejaVu lacks (without it those show as boxes). The libraries come from dpkg-shlibdeps.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "fonts-wqy-microhei")
# Descriptions: the synopsis, then paragraphs of plain lines (CPack indents them and turns an
# empty line into " ."); a line that starts with a space stays as written.
set(CPACK_COMPONENT_GAME_DESCRIPTION "single-player 3D action game
Pick one of four heroes and one of twelve missions and fight through
it in third-person melee combat against police, gangsters and
monsters: keys, gates, rescues, and a power mode that turns the hero
into a giant or lets it fly, against objectives and a clock.

Winning a mission unlocks the next one; progress is kept on the
player's machine. The game also runs without a window (--headless),
stepping simulated frames, which is how its scripts are played.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME brawler-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS "brawler (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "tools for the brawler game's data and promotion server
The programs that make and check the data of brawler, a single-player
3D action game:
 * vekdoc makes, opens and reads the game's enciphered configuration
   documents;
 * scenecheck loads every scene and template file with the game's
   loader and reports unknown types, fields and broken references;
 * promo-server serves a folder on 127.0.0.1 as the game's promotion
   server does.

Each program answers --help and --version and has a man page.")

include(CPack)
