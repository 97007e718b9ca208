# Run by CPack on the files staged for the Debian package, before it packs them: the
# manual pages are compressed as Debian ships them (gzip -9n: no name or time inside,
# so that the same pages make the same package). `make install` leaves them plain.
file(GLOB_RECURSE staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.[0-9]")
foreach(page IN LISTS staged)
  if(page MATCHES "/share/man/man[0-9]/[^/]+$")
    execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip could not compress ${page}")
    endif()
  endif()
endforeach()
