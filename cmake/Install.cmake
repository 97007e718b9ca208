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

# The guides stand in doc/ beside the README, as in the source tree, so that the
# README's links to them work where it is installed.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES doc/quillbox.md doc/editor.md doc/quillnote.md doc/quillinfo.md doc/tosser.md
              doc/setup.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
# No licence is granted yet: the file says whose the programs are, as their banner does.
install(FILES cmake/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
set(CPACK_PACKAGE_CONTACT "the Quillbox authors")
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
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the Quillbox authors")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The editor prints through lp.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups-client)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageManPages.cmake)
find_program(QUILLBOX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUILLBOX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
