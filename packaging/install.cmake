# ---- Installing: the programs, their man pages and the README ---------------
# `cmake --install BUILD [--prefix DIR]` (DESTDIR honoured) puts the programs
# in bin/, ktk's sync helper in libexec/kartoteka/, their man pages,
# gzip-compressed, in share/man/man1/ and the README in share/doc/kartoteka/;
# platform/bgi adds the logo's driver and font in share/kartoteka/.

# The installed programs: each is a target of this project and has its man
# page in man/NAME.1.
set(KARTOTEKA_PROGRAMS
  kartoteka
  logoshow
  ktk
)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS ${KARTOTEKA_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# ktk's sync runs in its helper, found beside ktk's own folder.
install(TARGETS ktk-sync RUNTIME DESTINATION ${KARTOTEKA_INSTALL_HELPERDIR})

set(man_pages_dir ${CMAKE_BINARY_DIR}/man)
set(compressed_man_pages)
foreach(program ${KARTOTEKA_PROGRAMS})
  set(source ${CMAKE_SOURCE_DIR}/man/${program}.1)
  set(compressed ${man_pages_dir}/${program}.1.gz)
  # -n leaves the name and time out, so the same page packs to the same bytes.
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${man_pages_dir}
    COMMAND sh -c "gzip -9 -n -c '${source}' > '${compressed}'"
    DEPENDS ${source}
    VERBATIM)
  list(APPEND compressed_man_pages ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${compressed_man_pages})
install(FILES ${compressed_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Bash completes ktk's commands, options, formats and .ktk files.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/ktk.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME ktk)
