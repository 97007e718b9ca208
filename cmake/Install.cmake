# What `cmake --install` puts where (CMAKE_INSTALL_PREFIX and DESTDIR are honoured),
# and the Debian package that CPack makes of the same files.
if(NOT DEFINED CMAKE_INSTALL_DOCDIR)
  set(CMAKE_INSTALL_DOCDIR share/doc/quillbox CACHE PATH "The user guides")
endif()
include(GNUInstallDirs)

install(TARGETS ${QUILLBOX_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

foreach(program IN LISTS QUILLBOX_PROGRAMS)
  install(FILES doc/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES doc/man/quillbox.cnf.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)

# The guides stand beside the README, in the package's own documentation directory
# (a doc/ below share/doc/quillbox/ would say "doc" twice); the README installed there
# is the source's with its links to them made relative to that directory.
set(QUILLBOX_GUIDES quillbox.md editor.md quillnote.md quillinfo.md tosser.md setup.md)
file(READ README.md readme)
foreach(guide IN LISTS QUILLBOX_GUIDES)
  string(REPLACE "](doc/${guide}" "](${guide}" readme "${readme}")
  install(FILES doc/${guide} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endforeach()
set(installed_readme ${PROJECT_BINARY_DIR}/install/README.md)
if(EXISTS ${installed_readme})
  file(READ ${installed_readme} written)
endif()
if(NOT written STREQUAL readme)
  file(WRITE ${installed_readme} "${readme}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md)
install(FILES ${installed_readme} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES cmake/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Completion of the command words, options and, for quillinfo user, the board's names;
# bash-completion loads each file when its command is first completed.
install(FILES completion/quillbox completion/quillnote completion/quillinfo
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# A starting point for a board's own QUILLBOX.CNF, and the jobs of the set-up guide.
install(FILES examples/board/QUILLBOX.CNF DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(DIRECTORY examples/systemd examples/dos DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The board's request program, for the board's drive (doc/setup.md): data for the DOS
# side, not a program of this machine.
if(QUILLBOX_QBREQ)
  install(FILES ${QUILLBOX_QBREQ} DESTINATION ${CMAKE_INSTALL_DATADIR}/quillbox/dos)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillbox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Quillbox authors")
# Debian asks for a name and an address; a packager names his own with
# -DQUILLBOX_MAINTAINER="Name <address>".
set(QUILLBOX_MAINTAINER "the Quillbox authors <quillbox@quillbox.invalid>"
    CACHE STRING "The package's maintainer, as Name <address>")
set(CPACK_PACKAGE_CONTACT "${QUILLBOX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mail waiting notices for the callers of an OPUS FidoNet board")
# Lines of the extended description; CPack indents them for the control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "A sysop's toolkit for an OPUS bulletin board run under a DOS emulator, with"
       "the board's directory shared to Linux. quillbox compile and quillbox update"
       "scan the board's stored messages, apply the sysop's rules (alias switching,"
       "netmail forwarding, alert and general mail) and keep the mail base."
       "quillbox editor mends message headers, moves, deletes and prints messages."
       "quillnote, run at each logon, writes the notice that tells the caller which"
       "messages wait for him. quillinfo shows what the mail base holds, and why a"
       "caller's message is or is not in his notice.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_QUILLBOX_STRIP "${CMAKE_STRIP}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLBOX_MAINTAINER}")
# The project makes its own package, a native one in Debian's terms (version 2.06, no
# Debian revision), whose changelog in Debian's format is therefore changelog.gz:
# PackageStaging.cmake adds it to the staged files.
configure_file(cmake/changelog.in ${PROJECT_BINARY_DIR}/install/changelog @ONLY)
set(CPACK_QUILLBOX_CHANGELOG ${PROJECT_BINARY_DIR}/install/changelog)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The editor prints through lp.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups-client)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStaging.cmake)
find_program(QUILLBOX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUILLBOX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
