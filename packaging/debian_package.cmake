# ---- The Debian package: `cpack -G DEB` in the build tree ----------------------
# One package, kartoteka, of everything that `cmake --install` puts in /usr.
# dpkg-shlibdeps (dpkg-dev) finds the libraries it depends on.

set(KARTOTEKA_PACKAGE_CONTACT "Kartoteka maintainers <maintainers@kartoteka.invalid>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kartoteka)
set(CPACK_PACKAGE_CONTACT ${KARTOTEKA_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "address book for the text screen, its command-line tool and the maker's logo")
# The description's lines, an empty one between paragraphs, then a line for
# each program, its man page's NAME line, which Debian shows as it is (two
# leading spaces).
set(package_description_lines
  "A personal address book in Slovak (without diacritics), ported from DOS"
  "with its files, screens and keys as they were: a full-screen 80 x 25"
  "colour text program on the terminal, one plain text database file in"
  "code page 852, and short melodies through SDL audio."
  ""
)
foreach(program ${KARTOTEKA_PROGRAMS})
  set(page ${CMAKE_SOURCE_DIR}/man/${program}.1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
  file(STRINGS ${page} name_line REGEX "^${program} \\\\- " LIMIT_COUNT 1)
  if(NOT name_line)
    message(FATAL_ERROR "${page} has no NAME line '${program} \\- ...'")
  endif()
  string(REPLACE "\\-" "-" name_line "${name_line}")
  list(APPEND package_description_lines "  ${name_line}")
endforeach()
list(JOIN package_description_lines "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
# A line end after the last line keeps that line's leading spaces.
string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "\n")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
